/*
 * Runs the string helpers on short literals and compares the text each leaves in its string
 * argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/strhelp.h"

TEST(StringHelpers, FixBackslash)
{
    struct Case {
        std::string in;
        int add;
        std::string out;
    };
    // With add 1 the result ends in one slash, with 0 in none; an empty string stays empty either
    // way.
    const Case cases[] = {
        {"/a/b//", 0, "/a/b"}, {"/a/b", 1, "/a/b/"}, {"/a/b/", 1, "/a/b/"}, {"", 1, ""}, {"", 0, ""}, {"//", 0, ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(fix_backslash(s, c.add), c.out.size()) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(StringHelpers, TrimEllipsisTruncateAndAmpersands)
{
    struct Case {
        std::string in;
        int both;
        std::string trimmed;
    };
    // A tab is no blank here, so it also shields the space after it.
    const Case trims[] = {{"  a b  ", 1, "a b"}, {"  a b  ", 0, "a b  "}, {"\t a ", 1, "\t a"}, {"    ", 1, ""}};
    for (const Case& c : trims) {
        std::string s = c.in;
        trim_blanks(s, c.both);
        EXPECT_EQ(s, c.trimmed) << c.in;
    }
    // The pair is copied because strip_ellipsis changes its argument; a bare "..." must survive.
    for (auto [in, out] : {std::pair<std::string, std::string>{"...", "..."}, {"ROOF...", "ROOF"}, {"A..", "A.."}}) {
        strip_ellipsis(in);
        EXPECT_EQ(in, out);
    }

    std::string t;
    copy_truncated("ABCDEF", t, 4);
    EXPECT_EQ(t, "ABCD");
    // Reusing t shows that nothing of "ABCD" remains.
    copy_truncated("AB", t, 4);
    EXPECT_EQ(t, "AB");
    double_ampersands("R&D && co", t);
    EXPECT_EQ(t, "R&&D &&&& co");
}
