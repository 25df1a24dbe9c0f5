/*
 * Writes the fixed-width lines of listings and reports and, beside them, a tab-separated twin. A
 * line is put together piece by piece with the put and print functions and closed by
 * print_newline, which closes the twin's line too. The twin's pieces are put by separate calls,
 * since tabs replace the padding there. The twin's stream and the tagged mode sit in the single
 * object that report_state returns.
 */
#include "materials/listing.h"

#include <cstdarg>
#include <ctime>
#include <vector>

#include "model/settings.h"
#include "platform/paths.h"

REPORT_STATE& report_state()
{
    static REPORT_STATE state;
    return state;
}

int get_brevindal_mode() { return report_state().tagged; }

bool report_twin_on() { return program_settings().tabtext && report_state().tab != nullptr; }

void report_put(std::FILE* stream, const std::string& text)
{
    if (stream)
        std::fputs(text.c_str(), stream);
}

void report_put_twin(const std::string& text)
{
    if (report_twin_on())
        std::fputs(text.c_str(), report_state().tab);
}

void report_put_twin_normal(const std::string& text)
{
    if (!get_brevindal_mode())
        report_put_twin(text);
}

std::string strprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The arguments are walked twice, once to measure and once to write. A va_list cannot be
    // reused after vsnprintf has consumed it, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A negative count is a formatting error and 0 an empty text; both return an empty string. The
    // buffer's extra byte is for the terminating null, which assign leaves out.
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

void print_newline(std::FILE* stream, int, int page_break)
{
    if (!stream)
        return;
    std::fputs(page_break ? "\n\f" : "\n", stream);
    report_put_twin(page_break ? "\n\n" : "\n");
}

std::string centred_text(int width, int left, int right, const char* text)
{
    const int field = width - left - right;
    const std::string t = text ? text : "";
    const int len = static_cast<int>(t.size());
    // With width 79 and margins of 19 the field is 41, so a text of 40 or more is cut to 39 and
    // framed to 41.
    if (len > field - 2) {
        const int keep = field - 2 > 0 ? field - 2 : 0;
        return " " + t.substr(0, static_cast<std::size_t>(keep)) + " ";
    }
    // An odd blank goes to the right: 10 characters in 41 columns get 15 before and 16 after.
    const int before = (field - len) / 2;
    std::string out(static_cast<std::size_t>(before), ' ');
    out += t;
    if (static_cast<int>(out.size()) < field)
        out.append(static_cast<std::size_t>(field) - out.size(), ' ');
    return out;
}

void print_centred(std::FILE* stream, int width, int left, int right, const char* text)
{
    report_put(stream, centred_text(width, left, right, text));
}

void print_chars(std::FILE* stream, int count, char c)
{
    if (count > 0)
        report_put(stream, std::string(static_cast<std::size_t>(count), c));
}

void get_timestamp(char* text)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // When strftime returns 0 the buffer's contents are unspecified, so it is made an empty
    // string.
    if (std::strftime(text, 80, "%Y/%m/%d %H:%M.%S", &local) == 0)
        text[0] = '\0';
}

int not_project_sect(const SECT_REC& rec) { return iequals(rec.name, "PROJECT") ? 0 : 1; }

void print_listing_heading(std::FILE* stream, const char* title, const char* timestamp, int rule, int tab)
{
    const std::string& company = program_settings().cmpnyname;
    // 19 blanks and the 41-column name field leave exactly the 19 columns that a get_timestamp
    // text fills, 79 in all.
    print_chars(stream, 19, ' ');
    print_centred(stream, LISTING_WIDTH, 19, 19, company.c_str());
    report_put(stream, timestamp ? timestamp : "");
    const bool twin = tab && !get_brevindal_mode();
    if (twin)
        report_put_twin(strprintf("%s\t%s", company.c_str(), timestamp ? timestamp : ""));
    print_newline(stream, 0, 0);
    print_centred(stream, LISTING_WIDTH, 0, 0, title ? title : "");
    if (twin)
        report_put_twin(title ? title : "");
    print_newline(stream, 0, 0);
    if (rule == 1) {
        print_chars(stream, LISTING_WIDTH, '-');
        print_newline(stream, 0, 0);
    }
}
