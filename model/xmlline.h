#pragma once
// The program's own line-oriented XML layer. The writer puts one element
// on each line, indented by nesting level; the reader takes one line at a
// time, classifies it and splits it into name, attribute text and element
// text. The reader is meant for files laid out as the writer lays them out.
//
// Text inside the program is code page 1252; files are written in UTF-8
// (XML's default encoding, so the prolog names the version alone) with
// every character below 0x20 escaped, so any text makes a well-formed
// file. The reader converts lines that are UTF-8 back to code page 1252
// and takes any other line (files of older versions, written byte for
// byte) as it stands.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// The class of a line returned by xml_read_line.
enum XML_LINE_KIND : int {
    XML_OTHER = 0,     // empty, or not starting with '<'
    XML_DECL = 1,      // "<?xml ..."
    XML_COMMENT = 2,   // "<!-- ... -->"
    XML_START = 3,     // a start tag with nothing after it (or text without end tag)
    XML_ELEMENT = 4,   // a whole element on one line, or an empty element with attributes
    XML_END = 5,       // an end tag
};

// One attribute of xml_start_tag; the list ends at the first pair whose
// name or value is null.
struct XML_ATTR {
    const char* name;
    const char* value;
};

// mode 1: writes the file anew ("w+t") through a save (model/savefile.h):
// the old file stays whole until xml_close puts the new one in its place.
// mode 2: writes the file at path as it is, for a file a save handed out.
// Both show "ERROR(xml_open): Could not open XML file." on failure; the
// lines gather in a block of the writer and reach the file a block at a
// time, so such a stream is written through the writers below alone (or
// directly only before the first of them). Any other mode
// opens an existing file for reading and update ("r+t"), or for reading
// alone when it may not be written, silently.
FILE* xml_open(const char* path, int mode);
// Writes what the buffer holds and closes the stream; a failure (also of
// any earlier write, or of putting a file of mode 1 in place) shows
// "ERROR(xml_close): Could not close XML file.". Returns 0 when it worked.
int xml_close(FILE* stream);
// Closes a stream of mode 1 without putting what was written in place: the
// old file stays as it was. Shows nothing.
void xml_discard(FILE* stream);

// Number of decimals of real values (initially 10).
void xml_set_decimals(int n);

// The writers return 1 when the stream took the whole line and has not
// failed, 0 otherwise. A line reaches the file with its block, so a write
// that fails shows in a later line's result and at the latest in
// xml_close's.
// xml_prolog writes the declaration every file of the program begins
// with, <?xml version="1.0"?>; the reader takes it, and the one of older
// files that names the encoding as well, alike.
int xml_prolog(FILE* stream, int level);
int xml_start_tag(FILE* stream, int level, const char* name, int empty, std::initializer_list<XML_ATTR> attributes = {});
int xml_end_tag(FILE* stream, int level, const char* name);
int xml_text_element(FILE* stream, int level, const char* name, const char* text);
int xml_int_element(FILE* stream, int level, const char* name, int value);
int xml_real_element(FILE* stream, int level, const char* name, double value);
// "%d" and "%.<decimals>f" (C locale) for attribute values.
std::string xml_int_to_str(int value);
std::string xml_real_to_str(double value);
// Writes text with the five entities and numeric references for
// characters below 0x20.
int xml_escape(FILE* stream, std::string_view text);
// The escaped form of text as xml_escape writes it (before the UTF-8
// conversion of the file).
std::string xml_escaped(std::string_view text);

// Reads one line. All outputs are emptied first; end becomes 1 when no
// line could be read (kind 0 then). The name (or the declaration's or
// comment's text) and the text are unescaped; the attribute text is raw.
void xml_read_line(FILE* stream, XML_LINE_KIND& kind, std::string& name, std::string& attributes, std::string& text,
                   int& end);
// Classifies and splits one line as xml_read_line does (the line without
// its line end, already in code page 1252).
void xml_split_line(std::string line, XML_LINE_KIND& kind, std::string& name, std::string& attributes,
                    std::string& text);
// The n-th attribute (from 0) of an attribute text: name trimmed, value
// unescaped; 1, or 0 with both outputs empty when there are fewer.
int xml_get_attr(std::string_view attributes, int n, std::string& name, std::string& value);
// Replaces the five entities and numeric character references, left to
// right; a replaced character is not examined again.
void xml_unescape(std::string& text);
