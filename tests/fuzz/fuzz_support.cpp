/*
 * Gives fuzz targets a private home directory, message boxes and modal loops that need no user,
 * and helpers for files and seeds. A target calls init_program first, since its result is the
 * prefix for the input file, and write_seeds_if_asked last in its setup, since that call may end
 * the process. After loading an input it calls forget_boxes.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/msgbox.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace fuzz {

std::string init_program()
{
    char tmpl[] = "/tmp/vantrel-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    std::string home = std::string(made) + "/";
    setenv("VANTREL_HOME", made, 1);
    setenv("VANTREL_FONT_ENGINE", "builtin", 1);
    std::string windir = home + "WINDOWS";
    fs::create_directories(windir);
    setenv("VANTREL_WINDIR", windir.c_str(), 1);
    // The directory goes when the run ends, whatever it holds (unless
    // $VANTREL_FUZZ_KEEP asks to look at it).
    static std::string remove_at_exit;
    // A static copy, because made points into the local tmpl and the exit handler captures
    // nothing. It is constructed before the handler is registered, so it still exists when the
    // handler runs.
    remove_at_exit = made;
    if (!std::getenv("VANTREL_FUZZ_KEEP"))
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(remove_at_exit, ec);
        });
    msgbox_script::begin();
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    user::set_modal_hook([](user::ModalLoop& loop) {
        if (loop.cancel)
            loop.cancel();
    });
    return home;
}

void forget_boxes() { msgbox_script::clear_shown(); }

void write_seeds_if_asked(const std::vector<std::string>& seeds)
{
    const char* dir = std::getenv("VANTREL_FUZZ_WRITE_SEEDS");
    if (!dir || !*dir) {
        forget_boxes();
        return;
    }
    fs::create_directories(dir);
    for (std::size_t i = 0; i < seeds.size(); ++i)
        write_file(std::string(dir) + "/seed-" + std::to_string(i), seeds[i]);
    // Exits before fuzzing starts; std::exit still runs the handler that removes the temporary
    // home.
    std::exit(0);
}

// Prefixes each content with its index, the byte choose() reads back: content 2 gets \x02, and 2 %
// 3 is 2 again.
std::vector<std::string> selector_seeds(const std::vector<std::string>& contents)
{
    std::vector<std::string> seeds;
    for (std::size_t i = 0; i < contents.size(); ++i)
        seeds.push_back(std::string(1, static_cast<char>(i)) + contents[i]);
    return seeds;
}

void fresh_dir(const std::string& dir)
{
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
}

void write_file(const std::string& path, const std::string& bytes)
{
    // Truncating matters because targets reuse one path: a short input must not keep the tail of a
    // longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Choice> choose(const std::uint8_t* data, std::size_t size, std::size_t n)
{
    // Rejecting n == 0 keeps the modulo below defined. With n = 3 a first byte of 7 picks 1; a
    // single byte leaves the content empty.
    if (size < 1 || n == 0)
        return std::nullopt;
    return Choice{data[0] % n, std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
}

}  // namespace fuzz
