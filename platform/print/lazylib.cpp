/*
 * Opens cairo or CUPS with dlopen at the first request for either and looks functions up in the
 * opened library, keeping the handle for later calls.
 */
#include "platform/print/lazylib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lazylib {
namespace {

struct Opened {
    std::once_flag once;
    void* handle = nullptr;
};

const char* soname(Library lib) { return lib == CAIRO ? "libcairo.so.2" : "libcups.so.2"; }

void* handle(Library lib)
{
    static Opened opened[2];
    // Indexed by the Library value, so a new library needs a longer array and its own soname. A
    // failed open is remembered, not retried.
    Opened& o = opened[lib];
    std::call_once(o.once, [&] {
        o.handle = dlopen(soname(lib), RTLD_NOW | RTLD_LOCAL);
        if (!o.handle)
            std::fprintf(stderr, "vantrel: cannot open %s: %s\n", soname(lib), dlerror());
    });
    return o.handle;
}

}  // namespace

bool available(Library lib) { return handle(lib) != nullptr; }

void* symbol(Library lib, const char* name)
{
    void* h = handle(lib);
    void* fn = h ? dlsym(h, name) : nullptr;
    if (!fn) {
        std::fprintf(stderr, "vantrel: %s has no %s\n", soname(lib), name);
        std::abort();
    }
    return fn;
}

}  // namespace lazylib
