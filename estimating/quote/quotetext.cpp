// The variable texts and header texts of a quote: company, dates, time,
// page number, and the project's header values.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "estimating/quote/quoterender.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace {

// Turns a variable code or a header name into the text a quote shows. Values come from the program
// settings, the clock, the page state below or the open project's header records, and
// quote_variable_text then applies a suffix or fallback to suit the purpose. Page number and time
// are shared state that lasts until set again, so they must be set before the page that shows them
// is drawn.
int g_page_number = 1;
std::string g_page_time;

struct VARIABLE {
    const char* suffix;    // label in lists after the value
    const char* fallback;  // canvas text when the value is empty
};
// Indexed by variable code, so the order must match variable_value. Code 5 is empty because
// quote_variable_text supplies its list label itself.
constexpr VARIABLE kVariables[QUOTE_VARIABLES] = {
    {" (Company Name)", ""},   {" (Current Date)", ""},  {" (Current Date)", ""},
    {" (Current Date)", ""},   {" (Current Time)", ""},  {"", ""},
    {" (Project Title)", "Project Title"}, {" (Project Name)", "Project Name"},
    {" (Address Title)", "Address Title"}, {" (Address Name)", "Address Name"},
    {" (Architect Title)", "Architect Title"}, {" (Architect Name)", "Architect Name"},
};

bool project_open() { return project_flags().project_open != 0; }

std::string now_text(const char* format)
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[80] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Title (record name) or value of header record 4, 5 or 6.
std::string header_field(int record, bool title)
{
    if (!project_open())
        return {};
    char text[64] = {};
    if (title)
        h_get_name(record, text);
    else
        h_get_value(record, text);
    return text;
}

std::string variable_value(int code)
{
    switch (code) {
    case 0: return program_settings().cmpnyname;
    case 1: return now_text("%m/%d/%Y");
    case 2: return now_text("%B %d, %Y");
    case 3: return now_text("%A, %B %d, %Y");  // the long form of the date
    // A set page time keeps the time items of one page equal, however long drawing takes.
    case 4: return g_page_time.empty() ? now_text("%I:%M.%S %p") : g_page_time;
    case 5: return std::to_string(g_page_number);
    // Codes 6 to 11 are pairs of title and value: 9 gives record 4 + 3 / 2 = 5 and an odd
    // remainder, hence the value of record 5.
    default: return header_field(4 + (code - 6) / 2, (code - 6) % 2 == 0);
    }
}

}  // namespace

void set_quote_page_number(int page) { g_page_number = page; }
void set_quote_page_time(const std::string& time) { g_page_time = time; }

std::string quote_variable_text(int code, int purpose)
{
    if (code < 0 || code >= QUOTE_VARIABLES)
        return {};
    std::string value = variable_value(code);
    const VARIABLE& v = kVariables[code];
    switch (purpose) {
    case QUOTE_TEXT_LABEL:
        if (code == 5)
            return "(Page Number)";
        // A fallback stands alone, without suffix; a value "Lot 12" for code 7 becomes "Lot 12
        // (Project Name)".
        return value.empty() && *v.fallback ? v.fallback : value + v.suffix;
    case QUOTE_TEXT_CANVAS: return value.empty() ? v.fallback : value;
    default: return value;
    }
}

std::string quote_header_text(const QUOTE_HEADER& header, bool on_screen)
{
    // The length is bounded by the array, so a name filling it needs no terminator.
    std::string name(header.name.data(), strnlen(header.name.data(), header.name.size()));
    if (on_screen)
        return name;
    // Comes before the project check because the company name needs no open project.
    if (iequals(name, "%COMPANYNAME"))
        return program_settings().cmpnyname;
    if (!project_open())
        return {};
    if (iequals(name, "%FILENAME"))
        return program_dirs().project_name;
    char text[64] = {};
    h_find_value(name.c_str(), text);
    return text;
}
