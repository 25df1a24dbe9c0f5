// Cut-short and byte-flipped copies of a fixture of every format read
// through the entry points: each gives one of its reader's documented
// codes, a result block with 0, and none with a code that never keeps the
// rows read so far.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

using Reader = std::function<Read(const std::string&)>;

// Returns a reader that holds dir by reference, so the directory must outlive it; the test
// declares dir before its cases.
Reader tiff_reader(std::uint32_t bits, std::uint32_t flags, const TempDir& dir)
{
    return [bits, flags, &dir](const std::string& file) {
        // libtiff reads through the library's file source here.
        const std::string path = dir.file("damaged.tif");
        // One file name serves each copy; the source is closed below before the next copy
        // overwrites it.
        write_file(path, file);
        CISIO* src = IS40_OpenFileSource(path.c_str());
        Read r = imgtest::read_with(
            [&](Read& o) { return IS40_ReadTIFF(src, &o.width, &o.height, bits, o.palette, 0, flags); });
        IS40_CloseSource(src);
        return r;
    };
}

// Turns one entry-point call into a Reader over bytes in memory. The call is captured by value, so
// it stays valid inside the std::function; it gets the source and the Read whose size it fills.
template <class Call>
Reader memory_reader(Call call)
{
    return [call](const std::string& file) {
        CISIO_Memory src(file.data(), file.size());
        return imgtest::read_with([&](Read& r) { return call(&src, r); });
    };
}

}  // namespace

TEST(Damaged, EveryReaderGivesItsDocumentedCodes)
{
    TempDir dir;
    const std::string ppm = dir.file("pic.ppm");
    imgtest::write_ppm(ppm, 40, 20, imgtest::pattern_rgb(40, 20));
    // Keeps a tool's output in memory as a fixture. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    auto make = [&](const std::string& name, const std::string& command) {
        const std::string out = dir.file(name);
        EXPECT_TRUE(run(command + " > " + quote(out)));
        return read_file(out);
    };
    const std::string pbm = dir.file("pic.pbm");
    // Gives the 1-bit input of the G4 and WBMP cases and the alpha of the 32-bit PNG.
    EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " | pgmtopbm -threshold > " + quote(pbm)));

    struct Case {
        const char* name;
        std::string file;
        Reader read;
        std::set<std::int32_t> codes;  // besides 0
        // Being listed here does not make a code acceptable: PNG lists 14, which still fails
        // because it is not in codes.
        std::set<std::int32_t> keep;   // codes that may come with the rows read so far
    } cases[] = {
        {"tiff lzw dib", make("a.tif", "pnmtotiff -lzw -rowsperstrip 4 " + quote(ppm)), tiff_reader(0, IS40_TIFF_DIB, dir),
         {1, 5, 20, 28}, {}},
        {"tiff g4 1-bit", make("b.tif", "pnmtotiff -g4 -rowsperstrip 4 " + quote(pbm)), tiff_reader(1, 0, dir),
         {1, 5, 20, 28}, {20}},
        {"pnm raw dib", read_file(ppm),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadPNM(s, &r.width, &r.height, 24, IS40_PNM_DIB); }),
         {1, 28, 78}, {78}},
        {"pnm plain", make("c.pgm", "ppmtopgm " + quote(ppm) + " | pnmtopnm -plain"),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadPNM(s, &r.width, &r.height, 8, 0); }), {1, 28, 78},
         {78}},
        {"png dib", make("d.png", "pnmtopng -interlace " + quote(ppm)),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadPNG(s, &r.width, &r.height, 0, nullptr, IS40_PNG_DIB); }),
         {1, 15, 16, 17, 28}, {14, 15}},
        {"png 32", make("e.png", "pnmtopng -alpha=" + quote(pbm) + " " + quote(ppm)),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadPNG(s, &r.width, &r.height, 32, r.palette, 0); }),
         {1, 15, 16, 17, 28}, {14, 15}},
        {"tga rle dib", make("f.tga", "pamtotga -rgb " + quote(ppm)),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadTGA(s, &r.width, &r.height, 24, nullptr, IS40_TGA_DIB); }),
         {1, 3, 28, 32}, {3, 32}},
        {"tga mapped 8", make("g.tga", "pnmquant 16 " + quote(ppm) + " | pamtotga -cmap -norle"),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadTGA(s, &r.width, &r.height, 8, r.palette, 0); }),
         {1, 3, 28, 32}, {3}},
        {"wbmp dib", make("h.wbmp", "pbmtowbmp " + quote(pbm)),
         memory_reader([](CISIO* s, Read& r) { return IS40_ReadWBMP(s, &r.width, &r.height, nullptr, 1, IS40_WBMP_DIB); }),
         {1, 3, 53}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops here if a tool wrote little or nothing, as damaging such a file would test
        // nothing.
        ASSERT_GT(c.file.size(), 30u);
        const Read whole = c.read(c.file);
        // The undamaged file must read first, or its copies' codes would mean nothing.
        ASSERT_EQ(whole.code, 0);
        for (const std::string& copy : imgtest::damaged_copies(c.file)) {
            const Read r = c.read(copy);
            EXPECT_TRUE(r.code == 0 || c.codes.count(r.code)) << r.code << " at " << copy.size();
            // A flipped byte may change just some pixels, so 0 is accepted too, but then a block
            // is required. With a code in keep the block may be there or not; with others it must
            // be absent. In the G4 case 20 may leave rows, while 5 may not.
            if (r.code == 0) {
                EXPECT_FALSE(r.bytes.empty()) << copy.size();
            } else if (!c.keep.count(r.code)) {
                EXPECT_TRUE(r.bytes.empty()) << r.code << " at " << copy.size();
            }
        }
    }
}
