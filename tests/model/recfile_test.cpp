/*
 * Checks fixed-size records behind a file header, the retrying wrappers around file calls, the
 * message boxes and the little-endian field helpers. The record tests work on real files in a
 * temporary directory and compare counts, return values or exact bytes. Reading from an image in
 * memory is held to the same answers as reading from the file. The message test must queue its
 * scripted answers before it shows anything, and then looks at what was shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/message.h"
#include "model/recfile.h"
#include "platform/msgbox.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads records 0, 1, 2 ... until get_file_rec returns -1.
int count_records(const std::string& path, int header, int size)
{
    int fd = retry_open(path.c_str(), OPEN_READ);
    EXPECT_GE(fd, 0);
    std::vector<unsigned char> rec(static_cast<std::size_t>(size));
    int n = 0;
    while (get_file_rec(fd, n, size, header, rec.data()) == size)
        ++n;
    retry_close(fd);
    return n;
}

}  // namespace

TEST(RecordFiles, ReadersStopAtTheEndAndAtAPartialRecord)
{
    TempDir dir;
    write_file(dir.file("full"), std::string(2 + 3 * 88, 'x'));
    // These are 218 bytes: after the header and two records only 40 of the third record's 88 bytes
    // are there, so reading index 2 must fail.
    write_file(dir.file("partial"), std::string(2 + 2 * 88 + 40, 'x'));
    EXPECT_EQ(count_records(dir.file("full"), 2, 88), 3);
    EXPECT_EQ(count_records(dir.file("partial"), 2, 88), 2);
}

TEST(RecordFiles, RecordsLieAtHeaderPlusIndexTimesSize)
{
    TempDir dir;
    std::string path = dir.file("R.DAT");
    int fd = retry_open(path.c_str(), OPEN_CREATE);
    ASSERT_GE(fd, 0);
    // The version is two 16-bit words, 9 and 8, stored low byte first. They take 4 bytes, hence
    // the header of 4 in the record calls below.
    EXPECT_EQ(put_file_version(fd), 1);
    unsigned char rec[6] = {1, 2, 3, 4, 5, 6};
    // Record 1 starts at 4 + 1 * 6 = 10 and ends at 16, the size checked below, although record 0
    // was never written.
    EXPECT_EQ(put_file_rec(fd, 1, 6, 4, rec), 6);
    retry_close(fd);
    std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x09\x00\x08\x00", 4));
    EXPECT_EQ(bytes.substr(10, 6), std::string("\x01\x02\x03\x04\x05\x06", 6));

    fd = retry_open(path.c_str(), OPEN_READ);
    std::int16_t first = 0, second = 0;
    EXPECT_EQ(get_file_version(fd, &first, &second), 1);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(get_file_version(fd, &first, nullptr), 0);
    unsigned char back[6] = {};
    EXPECT_EQ(get_file_rec(fd, 1, 6, 4, back), 6);
    EXPECT_EQ(back[5], 6);
    retry_close(fd);
}

TEST(RecordFiles, BadArgumentsTouchNothing)
{
    unsigned char buf[8];
    // Each row spoils one argument and leaves the others in range: handle, index, size, header,
    // then buffer.
    struct Case {
        int handle, index, size, header;
        void* buffer;
    } reads[] = {{-1, 0, 8, 0, buf}, {3, -1, 8, 0, buf}, {3, 0, 0, 0, buf}, {3, 0, 8, -1, buf}, {3, 0, 8, 0, nullptr}};
    for (const Case& c : reads)
        EXPECT_EQ(get_file_rec(c.handle, c.index, c.size, c.header, c.buffer), -1);
    EXPECT_EQ(put_file_rec(-1, 0, 8, 0, buf), 0);
    EXPECT_EQ(put_file_version(-1), 0);
    std::int16_t w;
    EXPECT_EQ(get_file_version(-1, &w, &w), 0);
    EXPECT_EQ(retry_close(-1), -1);
    EXPECT_EQ(retry_read(-1, buf, 1), -1);
    EXPECT_EQ(retry_fclose(nullptr), -1);
    EXPECT_EQ(safe_fgets(reinterpret_cast<char*>(buf), 8, nullptr), nullptr);
    EXPECT_EQ(safe_fgetc(nullptr), -1);
}

// A file read whole gives every record the file gives, and none beyond:
// the same answers, and the same bytes for a record read, from the image
// as from the file.
TEST(RecordFiles, AnImageReadsAsItsFile)
{
    TempDir dir;
    std::string bytes;
    // The step of 7 gives all 218 bytes different values, so a record taken from a wrong offset
    // shows.
    for (int i = 0; i < 2 + 2 * 88 + 40; ++i)
        bytes += static_cast<char>(i * 7);
    write_file(dir.file("F"), bytes);
    int fd = retry_open(dir.file("F").c_str(), OPEN_READ);
    ASSERT_GE(fd, 0);
    struct Case {
        // With size 88, index 2 starts at 178 and has only 40 bytes left, and index 3 starts past
        // the end. Sizes 218 and 219 from offset 0 are the exact fit and one byte too many.
        int index, size, header;
    } cases[] = {{0, 88, 2}, {1, 88, 2}, {2, 88, 2}, {3, 88, 2}, {0, 6, 0}, {0, 218, 0}, {0, 219, 0},
                 {-1, 88, 2}, {0, 0, 2}, {0, 88, -1}};
    for (const Case& c : cases) {
        std::vector<unsigned char> from_file(256, 0), from_image(256, 0);
        const int got = get_image_rec(bytes, c.index, c.size, c.header, from_image.data());
        EXPECT_EQ(got, get_file_rec(fd, c.index, c.size, c.header, from_file.data()))
            << c.index << " " << c.size << " " << c.header;
        // Bytes are compared only after a full read. Both buffers are zeroed and larger than the
        // largest size, so a write beyond the record by one reader shows too.
        if (got == c.size) {
            EXPECT_EQ(from_image, from_file) << c.index << " " << c.size << " " << c.header;
        }
    }
    EXPECT_EQ(get_image_rec(bytes, 0, 8, 0, nullptr), -1);
    retry_close(fd);
}

TEST(RecordFiles, HeaderValueOptionSetsZeroTextSizesToNine)
{
    TempDir dir;
    std::vector<unsigned char> rec(HDR_REC_SIZE, 0);
    const int sizes[5] = {0, 12, 0, 0, 7};
    for (int i = 0; i < 5; ++i)
        le::put_i32(rec.data(), HDR_TEXTSIZE_OFFSET + 4 * i, sizes[i]);
    std::string path = dir.file("MULT.HDR");
    int fd = retry_open(path.c_str(), OPEN_CREATE);
    put_file_rec(fd, 0, HDR_REC_SIZE, 2, rec.data());
    retry_close(fd);

    fd = retry_open(path.c_str(), OPEN_READ);
    std::vector<unsigned char> back(HDR_REC_SIZE);
    // RECOPT_HDR changes the record as it is read: the zeros among the five sizes come back as 9,
    // while 12 and 7 stay.
    ASSERT_EQ(get_file_rec(fd, 0, HDR_REC_SIZE, 2, back.data(), RECOPT_HDR), HDR_REC_SIZE);
    const int expected[5] = {9, 12, 9, 9, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(le::get_i32(back.data(), HDR_TEXTSIZE_OFFSET + 4 * i), expected[i]);
    EXPECT_EQ(get_file_rec(fd, 1, HDR_REC_SIZE, 2, back.data(), RECOPT_HDR), -1);
    retry_close(fd);
}

TEST(RetryingWrappers, FailingCallsAreTriedThreeTimes)
{
    TempDir dir;
    EXPECT_EQ(retry_remove(dir.file("missing").c_str()), -1);
    EXPECT_EQ(last_retry_attempts(), 3);
    EXPECT_EQ(retry_open(dir.file("missing").c_str(), OPEN_READ), -1);
    EXPECT_EQ(last_retry_attempts(), 3);
    write_file(dir.file("there"), "x");
    EXPECT_EQ(retry_remove(dir.file("there").c_str()), 0);
    EXPECT_EQ(last_retry_attempts(), 1);
    write_file(dir.file("a"), "x");
    write_file(dir.file("b"), "y");
    // The target exists, and the rename must fail rather than replace it, so all three attempts
    // are used up.
    EXPECT_NE(retry_rename(dir.file("a").c_str(), dir.file("b").c_str()), 0);
    EXPECT_EQ(last_retry_attempts(), 3);
}

TEST(MessageHelpers, CaptionsAndFormats)
{
    struct Case {
        int id;
        const char* arg;
        const char* caption;
        const char* text;
    } cases[] = {
        {504, "f_crt", "Error", "f_crt - Couldn't Open File."},
        {500, nullptr, "Error", "No Project is currently open."},
        {513, "open_port", "Error", "open_port - GetCommState() Failed."},
        {606, "TEMPLATE.VNI", "Vantrel", "TEMPLATE.VNI Does Not Exist."},
        {600, nullptr, "Vantrel", "Target directory is same as Source directory\nthus will simply save."},
        {499, "x", "Error", "DisplayString"},
    };
    // The bound runs one past the six cases: the seventh answer is for the show_message call that
    // follows them.
    for (std::size_t i = 0; i <= std::size(cases); ++i)
        msgbox_script::expect(IDOK);
    // The argument is joined by a dash for 504 and 513 and by a space for 606; 499 shows its text
    // without it.
    for (const Case& c : cases)
        show_stringmsg(c.id, c.arg);
    show_message("ERROR(f_crt): bad");
    const auto& shown = msgbox_script::shown();
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown[i].caption, cases[i].caption) << cases[i].id;
        EXPECT_EQ(shown[i].text, cases[i].text) << cases[i].id;
        EXPECT_EQ(shown[i].type, MB_OK | MB_TASKMODAL);
    }
    EXPECT_EQ(shown.back().caption, "Vantrel");
    EXPECT_EQ(shown.back().text, "ERROR(f_crt): bad");
}

TEST(RecordBytes, LittleEndianFieldsAndTexts)
{
    unsigned char rec[32] = {};
    le::put_i16(rec, 0, -2);
    le::put_i32(rec, 2, 0x01020304);
    le::put_f64(rec, 6, 1.5);
    // The field holds 5 bytes, so FG is cut off and no terminator fits; get_text must stop at the
    // width.
    le::put_text(rec, 14, 5, "ABCDEFG");
    EXPECT_EQ(rec[0], 0xFE);
    EXPECT_EQ(rec[1], 0xFF);
    EXPECT_EQ(rec[2], 0x04);
    EXPECT_EQ(le::get_i16(rec, 0), -2);
    EXPECT_EQ(le::get_i32(rec, 2), 0x01020304);
    EXPECT_EQ(le::get_f64(rec, 6), 1.5);
    EXPECT_EQ(le::get_text(rec, 14, 5), "ABCDE");
    // The shorter text must also clear the rest of the field: offset 18 held E from the write
    // before and has to be 0 now.
    le::put_text(rec, 14, 5, "AB");
    EXPECT_EQ(le::get_text(rec, 14, 5), "AB");
    EXPECT_EQ(rec[18], 0);
}
