/*
 * Edits names and paths in place or writes them to a target string, with empty input allowed
 * throughout.
 */
#include "model/strhelp.h"

#include "platform/paths.h"

std::size_t fix_backslash(std::string& path, int add)
{
    if (path.empty())
        return 0;
    if (add) {
        if (path.back() != PATH_SEP)
            path.push_back(PATH_SEP);
    } else {
        // A path made up of separators only ends up empty, and 0 is returned.
        while (!path.empty() && path.back() == PATH_SEP)
            path.pop_back();
    }
    return path.size();
}

void trim_blanks(std::string& text, int both)
{
    if (both) {
        std::size_t end = text.find_last_not_of(' ');
        // Text of blanks only has no last non-blank, so it is erased from 0.
        text.erase(end == std::string::npos ? 0 : end + 1);
    }
    std::size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
}

void strip_ellipsis(std::string& text)
{
    // "Open..." becomes "Open", while "..." alone stays.
    if (text.size() >= 4 && text.ends_with("..."))
        text.erase(text.size() - 3);
}

void copy_truncated(std::string_view source, std::string& target, std::size_t n)
{
    target.assign(source.substr(0, n));
}

void double_ampersands(std::string_view source, std::string& target)
{
    // Clearing comes first, so source must not be a view into target.
    target.clear();
    for (char c : source) {
        target.push_back(c);
        if (c == '&')
            target.push_back('&');
    }
}
