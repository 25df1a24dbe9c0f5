// The line-oriented XML reader: any file, read line by line, every line's
// attributes taken apart.
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/xmlline.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string home = fuzz::init_program();
    g_file = home + "LINES.XML";
    // A file the writer makes: every kind of line, entities and characters
    // that need references.
    if (FILE* f = xml_open(g_file.c_str(), 1)) {
        xml_prolog(f, 0);
        xml_start_tag(f, 0, "Project", 0, {{"name", "Barn & \"Shed\""}, {"units", "ft"}});
        xml_text_element(f, 1, "Note", "Ridge <12\xB0> \x80 tab\there");
        xml_int_element(f, 1, "Count", -42);
        xml_real_element(f, 1, "Pitch", 26.565051177);
        xml_start_tag(f, 1, "Empty", 1, {{"a", "1"}});
        xml_end_tag(f, 0, "Project");
        xml_close(f);
    }
    fuzz::write_seeds_if_asked({fuzz::read_file(g_file)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file(g_file, std::string(reinterpret_cast<const char*>(data), size));
    FILE* f = xml_open(g_file.c_str(), 0);
    if (!f)
        return 0;
    XML_LINE_KIND kind;
    std::string name, attributes, text, attr_name, value;
    int end = 0;
    for (int lines = 0; lines < 100000; ++lines) {
        xml_read_line(f, kind, name, attributes, text, end);
        if (end)
            break;
        for (int n = 0; n < 64 && xml_get_attr(attributes, n, attr_name, value); ++n) {
        }
    }
    xml_close(f);
    fuzz::forget_boxes();
    return 0;
}
