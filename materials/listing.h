#pragma once
// Plain-text listings and reports, 79 columns wide: the shared report
// state (the stream's tab-separated twin, the tagged mode, the running
// totals), line ends, the common heading, centring, repeated characters,
// the time stamp and the test that skips the PROJECT root pseudo-section.
#include <cstdio>
#include <string>

#include "model/sections.h"

inline constexpr int LISTING_WIDTH = 79;

// What the report writer and its section writers share while a report is
// being written; generate_report resets it.
struct REPORT_STATE {
    std::FILE* tab = nullptr;  // the tab-separated twin, when open
    int tagged = 0;            // 1 while the tagged report is written
    double grand_cost = 0.0;
    double grand_bid = 0.0;
    double total_area = 0.0;   // square feet
    int page = 1;              // the page state of the listing writer
    int line = 0;
};
REPORT_STATE& report_state();

// 1 while the tagged report is written.
int get_brevindal_mode();

// True when lines go to the twin too: the tab-file switch is on and the
// twin is open.
bool report_twin_on();

// Writes text to the stream (nothing for a null stream).
void report_put(std::FILE* stream, const std::string& text);
// Writes text to the twin when lines go to it.
void report_put_twin(const std::string& text);
// Writes text to the twin in normal mode only (not while tagged).
void report_put_twin_normal(const std::string& text);

// printf into a std::string (numbers in the C locale the program runs in).
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends a line: "\n" to the stream and to the twin when lines go to it;
// with page_break 1 a line feed and a form feed to the stream and "\n\n"
// to the twin. Nothing for a null stream.
void print_newline(std::FILE* stream, int unused, int page_break);

// The common heading: the company name centred between margins of 19 and
// the time stamp ending the line, the title centred, and with rule 1 a rule
// of 79 "-". With tab 1 the company name, time stamp and title go to the
// twin too (not in tagged mode).
void print_listing_heading(std::FILE* stream, const char* title, const char* timestamp, int rule, int tab);

// The text centred in width - left - right columns (the margins are not
// written); a text longer than the field less 2 is cut and framed by blanks.
void print_centred(std::FILE* stream, int width, int left, int right, const char* text);
std::string centred_text(int width, int left, int right, const char* text);

// The character count times.
void print_chars(std::FILE* stream, int count, char c);

// The local date and time as "%Y/%m/%d %H:%M.%S" (text of at least 80).
void get_timestamp(char* text);

// 1 unless the section is the PROJECT root pseudo-section (any case).
int not_project_sect(const SECT_REC& rec);
