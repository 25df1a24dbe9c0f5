// The command line: what starts the program, what prints the usage, and
// what is refused with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/shell/cmdline.h"
#include "platform/msgbox.h"

namespace {

// Reads a stream from its start, because the writer left the position at the end. The character is
// held in an int so that EOF stays distinct from a byte of 0xFF.
std::string contents(std::FILE* f)
{
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        s += static_cast<char>(c);
    return s;
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome check(const std::string& line, bool box = false)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The order matters: members in a braced list are evaluated from left to right, so the check
    // has written its output before the two streams are read.
    Outcome r{check_command_line(line, out, err, box), contents(out), contents(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
}

}  // namespace

TEST(CommandLine, EachFormAndWhatItDoes)
{
    const std::string usage = command_line_usage();
    // The codes: -1 lets the program start, 0 follows a request for help, and 2 is a refusal.
    // Usage goes to the output stream for help and to the error stream for a refusal, so a row
    // sets at most one of the two flags.
    struct Case {
        const char* line;
        int code;
        bool usage_out, usage_err;
    } cases[] = {
        {"", -1, false, false},
        {"   ", -1, false, false},
        {"/rp /tmp/jobs", -1, false, false},
        {"/rp \"/tmp/my jobs\"", -1, false, false},
        {"--help", 0, true, false},
        {"-h", 0, true, false},
        {"--verbose", 2, false, true},
        {"~/Jobs/HIP40", 2, false, true},
        {"/rp", 2, false, true},
        {"--help extra", 2, false, true},
    };
    // The last rows show that a known switch is not enough: /rp without a folder is refused, and
    // so is --help with another word after it.
    for (const Case& c : cases) {
        Outcome r = check(c.line);
        EXPECT_EQ(r.code, c.code) << c.line;
        EXPECT_EQ(r.out, c.usage_out ? usage : "") << c.line;
        if (c.usage_err)
            EXPECT_EQ(r.err, "Vantrel does not understand the command line \"" + std::string(c.line) + "\".\n" + usage)
                << c.line;
        else
            EXPECT_EQ(r.err, "") << c.line;
    }
}

TEST(CommandLine, AnUnknownArgumentIsShownInABoxWithADisplay)
{
    msgbox_script::expect(IDOK, "Vantrel does not understand the command line \"--what\".");
    EXPECT_EQ(check("--what", true).code, 2);
    ASSERT_EQ(msgbox_script::shown().size(), 1u);
    // The box carries the usage after the complaint, so it is searched for within the text.
    EXPECT_NE(msgbox_script::shown()[0].text.find("Usage: vantrel"), std::string::npos);
}
