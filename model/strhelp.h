#pragma once
// Small string helpers used for names and paths throughout the program.
// All of them work on the text in place unless they say otherwise.
#include <cstddef>
#include <string>
#include <string_view>

// add = 1: appends one path separator when the text does not end with one;
// add = 0: removes every trailing separator. Empty text stays empty.
// Returns the new length.
std::size_t fix_backslash(std::string& path, int add);

// both = 1: removes trailing blanks first; then, always, leading blanks.
// Only the blank character counts.
void trim_blanks(std::string& text, int both);

// A text of at least 4 characters ending in "..." loses those three dots.
void strip_ellipsis(std::string& text);

// target := source cut to its first n characters.
void copy_truncated(std::string_view source, std::string& target, std::size_t n);

// target := source with every '&' written twice (menu labels).
void double_ampersands(std::string_view source, std::string& target);
