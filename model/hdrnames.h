#pragma once
// The title block's own headers: the program fills in their values (the
// company name, time and date, comments, scale, north arrow, file name and
// the five header notes); every other header name is the user's.
#include <array>
#include <string_view>

#include "platform/paths.h"

inline constexpr std::array<std::string_view, 11> TITLE_BLOCK_HEADERS = {
    "%COMPANYNAME", "%TIMEDATE", "%COMMENTS", "%SCALE",    "%NORTHARROW", "%FILENAME",
    "%HDRNOTE1",    "%HDRNOTE2", "%HDRNOTE3", "%HDRNOTE4", "%HDRNOTE5",
};

// Whether name is one of them, ignoring case (with exact, in its case).
inline bool is_title_block_header(std::string_view name, bool exact = false)
{
    for (std::string_view h : TITLE_BLOCK_HEADERS)
        if (exact ? name == h : iequals(name, h))
            return true;
    return false;
}
