#pragma once
// Printing's libraries, cairo for PDF pages and CUPS for the print service,
// are opened the first time a document is printed or the printers are
// listed, never at start-up: most runs print nothing, and loading both
// costs more than the rest of starting the program.
//
// A source file that calls them includes this header after the libraries'
// own headers and then one of lazy_cairo.h and lazy_cups.h, which turn each
// call into a call through a pointer found once in the opened library.

namespace lazylib {

enum Library { CAIRO, CUPS };

// Opens the library (once); false when it cannot be opened, with the reason
// written to standard error the first time.
bool available(Library lib);

// The function of that name in the library; a missing one ends the program
// with a message (the library is not the one the program was built for).
void* symbol(Library lib, const char* name);

}  // namespace lazylib

#define VANTREL_LAZY_CALL(lib, name)                                                               \
    (*[] {                                                                                       \
        static const auto fn = reinterpret_cast<decltype(&::name)>(::lazylib::symbol(::lazylib::lib, #name)); \
        return fn;                                                                               \
    }())
