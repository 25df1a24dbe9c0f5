/*
 * Checks how image files are opened, read and recognised. guess() writes bytes to a file, opens it
 * with IS40_OpenFileSource, asks IS40_GuessFileType and closes it, returning the type with the
 * error code. Other tests drive file and memory sources directly through read, seek and tell,
 * where a short read is reported by its count and a refused seek keeps the position.
 */
#include <gtest/gtest.h>

#include <string>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "tests/support/temp_dir.h"

using namespace ImgSource;

namespace {

// The type guessed for a file of `bytes` named `name`, and the code left.
std::pair<std::int32_t, std::int32_t> guess(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    std::string path = dir.file(name);
    write_file(path, bytes);
    CISIO* src = IS40_OpenFileSource(path.c_str());
    EXPECT_NE(src, nullptr) << name;
    // No table row expects code -1, so a failed open cannot pass as a guess.
    if (!src)
        return {-1, -1};
    IS40_Seek(src, 0, 0);
    std::int32_t type = IS40_GuessFileType(src);
    // Taken before the close, because IS40_CloseSource reports through the same code.
    std::int32_t code = ISGetLastErrorCode();
    IS40_CloseSource(src);
    return {type, code};
}

std::string at(std::size_t offset, const std::string& bytes, std::size_t total)
{
    // Filler 0x07 surrounds the signature; total is a minimum, so bytes that reach further
    // lengthen the result.
    std::string s(std::max(total, offset + bytes.size()), '\x07');
    s.replace(offset, bytes.size(), bytes);
    return s;
}

}  // namespace

TEST(ImageSource, SignaturesNamesAndFooters)
{
    TempDir dir;
    // The explicit length is needed, since a plain literal would end at its first zero.
    const std::string zeros2("\0\0", 2);
    const std::string footer = "TRUEVISION-XFILE.";
    std::string tga_footer = zeros2 + std::string(40, 'x') + footer + '\0';
    std::string pcd(3000, '\x01');
    pcd.replace(0, 2, zeros2);
    pcd.replace(2048, 3, "PCD");
    // The bytes 00 00 01 01 80 are a WBMP or a TGA by file name only, and the WBMP names work in
    // either letter case. The EMF mark at 40 needs all 44 bytes. The unknown files here give code
    // 3 when they end before offset 2048, but 0 for the 3002 bytes of nofooter.dat.
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t type;
        std::int32_t code;
    } cases[] = {
        {"one.dat", "B", IS40_TYPE_UNKNOWN, 3},  // no row fits; the footer probe cannot seek
        {"zeros.dat", std::string(100, '\0'), IS40_TYPE_UNKNOWN, 3},  // nothing at 2048
        {"bmp.dat", at(0, "BM", 50), IS40_TYPE_BMP, 0},
        {"gif.dat", at(0, "GIF87a", 50), IS40_TYPE_GIF, 0},
        {"jfif.dat", at(0, "\xFF\xD8\xFF\xE0", 50), IS40_TYPE_JPEG, 0},
        {"exif.dat", at(0, "\xFF\xD8\xFF\xE1", 50), IS40_TYPE_JPEG, 0},
        {"pcx.dat", at(0, std::string("\x0A\x05", 2), 50), IS40_TYPE_PCX, 0},
        {"tif.dat", at(0, "II*", 50), IS40_TYPE_TIFF, 0},
        {"png.dat", at(0, "\x89PNG\r\n\x1A\n", 50), IS40_TYPE_PNG, 0},
        {"wmf.dat", at(0, std::string("\x01\x00\x09\x00\x00", 5), 50), IS40_TYPE_WMF, 0},
        {"emf.dat", at(40, " EMF", 44), IS40_TYPE_EMF, 0},
        {"emfshort.dat", at(40, " EMF", 44).substr(0, 43), IS40_TYPE_UNKNOWN, 3},
        {"psd.dat", at(0, "8BPS", 50), IS40_TYPE_PSD, 0},
        {"tla.dat", at(0, "TLA\x01", 50), IS40_TYPE_TLA_PROTECTED, 0},
        {"jp2.dat", at(4, "jP  \x0D", 50), IS40_TYPE_JP2, 0},
        {"fpx.dat", at(0, "\xD0\xCF\x11\xE0", 50), IS40_TYPE_FLASHPIX, 0},
        {"pbm.dat", "P4\n1 1\n\x80", IS40_TYPE_PBM, 0},
        {"ppm.dat", "P6\n1 1\n255\n\x01\x02\x03", IS40_TYPE_PPM, 0},
        {"x.wbm", zeros2 + "\x01\x01\x80", IS40_TYPE_WBMP, 0},
        {"x.WBMP", zeros2 + "\x01\x01\x80", IS40_TYPE_WBMP, 0},
        {"x.tga", zeros2 + "\x01\x01\x80", IS40_TYPE_TGA, 0},
        {"plain.tga", std::string(30, '\x05'), IS40_TYPE_TGA, 0},  // the name alone
        {"footer.dat", tga_footer, IS40_TYPE_TGA, 0},
        {"nofooter.dat", zeros2 + std::string(3000, '\x01'), IS40_TYPE_UNKNOWN, 0},
        {"pcd.dat", pcd, IS40_TYPE_PCD, 0},
    };
    for (const Case& c : cases) {
        auto [type, code] = guess(dir, c.name, c.bytes);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(ImageSource, OpenRefusesWhatIsNoFile)
{
    TempDir dir;
    for (const char* path : {static_cast<const char*>(nullptr), "", "/no/such/file.jpg", "."}) {
        // The "." entry stands for the temporary directory. A null path becomes an empty p for the
        // messages, and the next line still passes the null itself.
        std::string p = path && *path == '.' ? dir.path().string() : (path ? path : "");
        EXPECT_EQ(IS40_OpenFileSource(path ? p.c_str() : nullptr), nullptr) << p;
        EXPECT_EQ(ISGetLastErrorCode(), 2) << p;
    }
}

TEST(ImageSource, CloseGivesThePositionAndNullSourcesGive5)
{
    TempDir dir;
    std::string path = dir.file("a.bin");
    write_file(path, std::string(5000, 'z'));
    CISIO* src = IS40_OpenFileSource(path.c_str());
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 0);
    EXPECT_TRUE(src->valid());
    char buf[6000];
    // Asking for 6000 bytes gives the 5000 there are and leaves the source at its end, which is
    // the position IS40_CloseSource returns below.
    EXPECT_EQ(src->read(buf, sizeof buf), 5000u);
    EXPECT_TRUE(src->at_end());
    std::int32_t size = 0;
    EXPECT_TRUE(src->size(size));
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(IS40_CloseSource(src), 5000);
    EXPECT_EQ(ISGetLastErrorCode(), 0);

    EXPECT_EQ(IS40_CloseSource(nullptr), 0);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    EXPECT_EQ(IS40_GuessFileType(nullptr), 0);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}

TEST(ImageSource, ShortReadsReportTheBytesReallyRead)
{
    TempDir dir;
    std::string path = dir.file("two.bin");
    write_file(path, "ab");
    CISIO_File f;
    ASSERT_TRUE(f.open(path.c_str()));
    unsigned char b[2] = {0, 0};
    // From "ab" the first step takes a, the second asks for two and gets only b, and the rest find
    // nothing. b[0] then holds the last byte read.
    struct Step {
        std::uint32_t n, got;
    } steps[] = {{1, 1}, {2, 1}, {1, 0}, {2, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(f.read(b, s.n), s.got) << s.n;
    EXPECT_EQ(b[0], 'b');
    EXPECT_FALSE(f.read_exact(b, 1));
    EXPECT_TRUE(f.seek(-2, 2));
    EXPECT_TRUE(f.read_exact(b, 2));
    // Three back from the end of two bytes is before the start, so the seek fails and the position
    // stays at 2.
    EXPECT_FALSE(f.seek(-3, 2));
    std::int32_t pos = -1;
    EXPECT_TRUE(f.tell(pos));
    EXPECT_EQ(pos, 2);
    EXPECT_FALSE(f.write("x", 1));  // read-only
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.valid());
    // A second close reports failure.
    EXPECT_FALSE(f.close());
}

TEST(ImageSource, MemorySourcesReadSeekAndGuessWithoutNames)
{
    const std::string bytes = std::string("\0\0", 2) + std::string(40, '\x01');
    CISIO_Memory mem(bytes.data(), bytes.size());
    EXPECT_TRUE(mem.valid());
    EXPECT_EQ(IS40_GuessFileType(&mem), IS40_TYPE_UNKNOWN);  // no name, no footer, nothing at 2048
    EXPECT_EQ(ISGetLastErrorCode(), 3);
    // Lands on offset 40 of 42, so a read of four gets two.
    EXPECT_TRUE(mem.seek(-2, 2));
    char two[4];
    EXPECT_EQ(mem.read(two, 4), 2u);
    EXPECT_TRUE(mem.at_end());
    // Origin 1 counts from the current position: 42 - 100 is below zero, so the seek is refused
    // and nothing moves.
    EXPECT_FALSE(mem.seek(-100, 1));
    std::int32_t pos = 0;
    EXPECT_TRUE(mem.tell(pos));
    EXPECT_EQ(pos, 42);
    const std::string jpeg = "\xFF\xD8\xFF\xDB";
    CISIO_Memory j(jpeg.data(), jpeg.size());
    EXPECT_EQ(IS40_GuessFileType(&j), IS40_TYPE_JPEG);
}
