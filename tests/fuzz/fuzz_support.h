#pragma once
// What every fuzz target of the program's readers needs: a program
// directory of its own, message boxes answered with their default button
// and forgotten, every modal dialog cancelled, and its seed inputs written
// on request.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// Makes a fresh temporary program directory ($VANTREL_HOME) with its
// auxiliary files directory, the built-in font, and the unattended answers
// of boxes and dialogs. Returns the program directory (with separator).
std::string init_program();

// Forgets the boxes shown so far (each input starts with none kept).
void forget_boxes();

// When $VANTREL_FUZZ_WRITE_SEEDS names a directory, writes the inputs
// there (seed-0, seed-1, ...) and ends the process: the corpus a run
// starts from is made of files the program itself writes. Otherwise the
// boxes shown while the target prepared are forgotten.
void write_seeds_if_asked(const std::vector<std::string>& seeds);

// Inputs of a target whose first byte chooses one of several files: the
// byte i followed by contents[i], for each i.
std::vector<std::string> selector_seeds(const std::vector<std::string>& contents);

// A fresh directory: removed with everything in it, then made again.
void fresh_dir(const std::string& dir);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// An input that names one of n files: its first byte chooses the file
// (modulo n), the rest is the file's content. None for an empty input.
struct Choice {
    std::size_t which = 0;
    std::string content;
};
std::optional<Choice> choose(const std::uint8_t* data, std::size_t size, std::size_t n);

}  // namespace fuzz
