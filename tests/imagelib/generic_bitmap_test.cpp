// The generic read decodes a colour JPEG and a plain RGB TIFF straight into
// its bitmap: the pictures, the codes of damaged files and a cancelled read
// are what the packed DIB of the file's own reader, made into a bitmap,
// gives (the way the other pictures are read).
#include <gtest/gtest.h>

#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::run;

namespace {

constexpr int W = 37;
constexpr int H = 23;

// An 8-bit RGB TIFF of the picture, `rows` rows a strip.
void write_tiff(const std::string& path, const std::vector<unsigned char>& rgb, std::uint16_t orientation,
                std::uint32_t rows, std::uint16_t compression)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(W));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(H));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    std::vector<unsigned char> row(3 * W);
    for (int y = 0; y < H; ++y) {
        std::copy_n(&rgb[static_cast<std::size_t>(y) * 3 * W], row.size(), row.begin());
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 0);
    }
    TIFFClose(tif);
}

struct Result {
    imgtest::Pnm pixels;
    std::int32_t code = -1;
};

Result generic(const std::string& path)
{
    Result r;
    r.pixels = imgtest::generic_read(path, r.code);
    return r;
}

// The file's reader at 24 bits into a packed DIB, made into a bitmap.
Result through_dib(const std::string& path, bool jpeg)
{
    Result r;
    CISIO* src = IS40_OpenFileSource(path.c_str());
    std::uint32_t w = 0, h = 0;
    void* dib = jpeg ? IS40_ReadJPG(src, &w, &h, 24, IS40_JPG_DIB)
                     : IS40_ReadTIFF(src, &w, &h, 24, nullptr, 0, IS40_TIFF_DIB);
    r.code = ISGetLastErrorCode();
    IS40_CloseSource(src);
    if (dib && r.code == 0) {
        ISCallContext ctx;
        r.pixels = imgtest::bitmap_rgb(ISDIBToBitmap(ctx, dib, nullptr, nullptr));
    }
    if (dib)
        GlobalFree(static_cast<HGLOBAL>(dib));
    return r;
}

class GenericBitmapTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<unsigned char> rgb = imgtest::pattern_rgb(W, H);
    std::string ppm;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, rgb);
    }
    void TearDown() override
    {
        IS40_SetProgressCallback(nullptr, 0);
        if (ISThreadState* state = ISGetThreadState())
            state->dib_section = false;
    }

    // The pictures: a colour and a grey JPEG, RGB TIFFs upright, upside
    // down and mirrored, in one strip and in strips of 4 rows.
    std::vector<std::pair<std::string, bool>> files()
    {
        std::vector<std::pair<std::string, bool>> out;
        const std::string colour = dir.file("colour.jpg"), grey = dir.file("grey.jpg");
        EXPECT_TRUE(run("cjpeg -quality 90 " + quote(ppm) + " > " + quote(colour)));
        EXPECT_TRUE(run("cjpeg -grayscale " + quote(ppm) + " > " + quote(grey)));
        out.push_back({colour, true});
        out.push_back({grey, true});
        struct Tiff {
            const char* name;
            std::uint16_t orientation;
            std::uint32_t rows;
            std::uint16_t compression;
        };
        for (const Tiff& t : {Tiff{"upright.tif", ORIENTATION_TOPLEFT, 4, COMPRESSION_LZW},
                              Tiff{"whole.tif", ORIENTATION_TOPLEFT, H, COMPRESSION_NONE},
                              Tiff{"upside.tif", ORIENTATION_BOTLEFT, 4, COMPRESSION_LZW},
                              Tiff{"mirrored.tif", ORIENTATION_TOPRIGHT, 4, COMPRESSION_NONE}}) {
            write_tiff(dir.file(t.name), rgb, t.orientation, t.rows, t.compression);
            out.push_back({dir.file(t.name), false});
        }
        return out;
    }
};

TEST_F(GenericBitmapTest, PicturesAreTheDIBsMadeIntoBitmaps)
{
    for (const bool sections : {false, true}) {
        ISGetThreadState()->dib_section = sections;
        for (const auto& [path, jpeg] : files()) {
            SCOPED_TRACE(path + (sections ? " (DIB sections)" : ""));
            const Result direct = generic(path), dib = through_dib(path, jpeg);
            EXPECT_EQ(direct.code, 0);
            EXPECT_EQ(dib.code, 0);
            EXPECT_EQ(direct.pixels.width, W);
            EXPECT_EQ(direct.pixels.height, H);
            EXPECT_EQ(direct.pixels.pixels, dib.pixels.pixels);
        }
    }
    // The TIFFs hold the picture exactly: upright ones read as it is.
    ISGetThreadState()->dib_section = false;
    EXPECT_EQ(generic(dir.file("upright.tif")).pixels.pixels, rgb);
    EXPECT_EQ(generic(dir.file("whole.tif")).pixels.pixels, rgb);
}

TEST_F(GenericBitmapTest, DamagedFilesGiveTheirReadersCodesAndNoPicture)
{
    for (const auto& [path, jpeg] : files()) {
        const std::vector<std::string> copies = imgtest::damaged_copies(read_file(path));
        const std::string damaged = dir.file(jpeg ? "damaged.jpg" : "damaged.tif");
        for (std::size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(path + " copy " + std::to_string(i));
            write_file(damaged, copies[i]);
            const Result direct = generic(damaged), dib = through_dib(damaged, jpeg);
            EXPECT_EQ(direct.code, dib.code);
            EXPECT_EQ(direct.pixels.pixels, dib.pixels.pixels);
            if (direct.code != 0) {
                EXPECT_EQ(direct.pixels.width, 0);
            }
        }
    }
}

TEST_F(GenericBitmapTest, ACancelledReadGivesNoPicture)
{
    // Stopped at the first report (a TIFF in one strip makes only one).
    static int rows_seen;
    IS40_SetProgressCallback(
        [](std::uint32_t, std::uint32_t, std::uint32_t) -> BOOL {
            ++rows_seen;
            return FALSE;
        }, 0);
    for (const auto& [path, jpeg] : files()) {
        SCOPED_TRACE(path);
        rows_seen = 0;
        const Result r = generic(path);
        EXPECT_EQ(r.code, 14);
        EXPECT_EQ(r.pixels.width, 0);
        EXPECT_EQ(rows_seen, 1);
    }
}

}  // namespace
