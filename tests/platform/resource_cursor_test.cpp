// Cursor pictures in the resource text and the cursors loaded from them.
#include <gtest/gtest.h>

#include <string>

#include "platform/resource.h"
#include "platform/user.h"

namespace {

using Pixel = rc::CursorImage::Pixel;

TEST(ResourceCursor, PictureAndHotSpotAreRead)
{
    rc::Resources res;
    rc::parse(R"(
// An arrow-ish picture, quoted name.
"Tiny_+" CURSOR 2, 1
BEGIN
  "X..."
  "XoX."
  "XooX"
END
Plain CURSOR DISCARDABLE 0, 0 { "o" }
Filed CURSOR "filed.cur"
)",
              "cur.rc", res);
    // The message is built only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(res.errors.empty()) << res.errors.front();
    ASSERT_EQ(res.cursors.count("TINY_+"), 1u);
    const rc::CursorImage& img = res.cursors.at("TINY_+");
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.hot_x, 2);
    EXPECT_EQ(img.hot_y, 1);
    EXPECT_EQ(img.at(0, 0), Pixel::Black);
    EXPECT_EQ(img.at(1, 0), Pixel::Transparent);
    // Row 1 is "XoX.", so x = 1 is the white o and x = 3 the transparent dot; (3, 2) is the last X
    // of "XooX".
    EXPECT_EQ(img.at(1, 1), Pixel::White);
    EXPECT_EQ(img.at(3, 2), Pixel::Black);
    EXPECT_EQ(img.at(3, 1), Pixel::Transparent);

    ASSERT_EQ(res.cursors.count("PLAIN"), 1u);
    EXPECT_EQ(res.cursors.at("PLAIN").at(0, 0), Pixel::White);
    // A file reference stays one.
    EXPECT_EQ(res.files["CURSOR"]["FILED"], "filed.cur");
    EXPECT_EQ(res.cursors.count("FILED"), 0u);
}

TEST(ResourceCursor, MalformedPicturesAreErrorsWithFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;  // the start of the only error
    } cases[] = {
        {"A CURSOR 0, 0\nBEGIN\n  \"X.\"\n  \"X\"\nEND\n", "bad.rc:4: CURSOR A: row 2 is 1 pixels wide, not 2"},
        {"A CURSOR 0, 0\nBEGIN\n  \"X.\"\n  \"X#\"\nEND\n", "bad.rc:4: CURSOR A: unknown pixel '#'"},
        {"A CURSOR 2, 0\nBEGIN\n  \"X.\"\nEND\n", "bad.rc:1: CURSOR A: hot spot 2, 0 lies outside the 2 x 1 picture"},
        {"A CURSOR 0, -1\nBEGIN\n  \"X.\"\nEND\n", "bad.rc:1: CURSOR A: hot spot 0, -1 lies outside"},
        {"A CURSOR\nBEGIN\n  \"X.\"\nEND\n", "bad.rc:2: CURSOR A: hot spot expected"},
        {"\nA CURSOR 0, 0\nBEGIN\nEND\n", "bad.rc:2: CURSOR A: empty picture"},
        {"A CURSOR 0, 0\nBEGIN\n  \"X.\"\n  7\nEND\n", "bad.rc:4: CURSOR A: picture row expected"},
        {"A CURSOR 0, 0\nBEGIN\n  \"X.\"\n", "bad.rc:4: CURSOR A: picture not closed"},
        {"A CURSOR 0, 0\n\"X.\"\n", "bad.rc:2: CURSOR A: picture without BEGIN"},
        {"A CURSOR 0, 0 { \"X\" }\nA CURSOR 0, 0 { \"o\" }\n", "bad.rc:2: duplicate CURSOR A"},
    };
    for (const Case& c : cases) {
        rc::Resources res;
        rc::parse(c.text, "bad.rc", res);
        // Exactly one error is allowed: what is left of a broken picture must not set off further
        // errors.
        ASSERT_EQ(res.errors.size(), 1u) << c.text;
        // With position 0, rfind can match only at the very start, so this is a prefix test. The
        // expected text may stop early, as "lies outside" does.
        EXPECT_EQ(res.errors[0].rfind(c.error, 0), 0u) << res.errors[0];
        // In the duplicate case the first A is well formed, so whether A is kept is not checked
        // there.
        if (std::string(c.error).find("duplicate") == std::string::npos) {
            EXPECT_EQ(res.cursors.count("A"), 0u) << c.text;  // a broken picture is not kept
        }
    }
    // The resource after a broken picture is still read.
    rc::Resources res;
    // The z is the one unknown pixel. B can be found only if the parser picks up again after A's
    // END.
    rc::parse("A CURSOR 0, 0\nBEGIN\n  \"Xz\"\nEND\nB CURSOR 0, 0 { \"X\" }\n", "bad.rc", res);
    EXPECT_EQ(res.errors.size(), 1u);
    EXPECT_EQ(res.cursors.count("B"), 1u);
}

TEST(ResourceCursor, ProgramCursorsLoadByName)
{
    // Under Win32 a null instance asks for the system's own cursors, so a made-up value that is
    // not null stands for the program.
    HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
    HCURSOR cross = LoadCursorA(program, "CrossCursor");
    ASSERT_NE(cross, nullptr);
    // Names compare case-insensitively and load the same handle each time.
    EXPECT_EQ(LoadCursorA(program, "crosscursor"), cross);
    // The name comes back with its resource type in front and in capitals, not as the caller
    // spelled it.
    EXPECT_EQ(user::cursor_name(cross), "CURSOR:CROSSCURSOR");
    HCURSOR two = LoadCursorA(program, "SelectCursor4_+");
    ASSERT_NE(two, nullptr);
    EXPECT_NE(two, cross);
    EXPECT_EQ(LoadCursorA(program, "NoSuchCursor"), nullptr);
    const rc::CursorImage* img = rc::find_cursor_image("SelectCursor4_+");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->at(img->hot_x, img->hot_y), Pixel::Transparent);  // the select box is open
}

}  // namespace
