/*
 * Checks that the generic image read picks the right reader for a file, by its bytes first and by
 * its extension where the bytes do not settle it, and that size, pixels and error code come out as
 * expected. Picture files are made by command-line converters or built by hand, read through
 * imgtest::generic_read and compared with the picture they came from. The fixture collects the
 * library's trace in one string, which shows the reader chosen. Other tests look at the thread
 * state instead: its log tells whether the metafile reader ran, and its user allocators must be
 * the same after a read as before.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isgeneric.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::run;

namespace {

// At 3 bytes a pixel a row is 39 bytes, not a multiple of 4, and 13 pixels do not fill whole bytes
// at one bit each, so a reader that gets row padding wrong cannot match the expected pixels.
constexpr int W = 13;
constexpr int H = 7;

// Has static storage because the sink set in SetUp is a lambda without captures and could not
// reach a fixture member.
std::string traced;

// A TLA file of the picture: 3 bytes a pixel, one unfiltered strip.
std::string tla_of(const std::vector<unsigned char>& rgb)
{
    // Lays out a zero byte, the tag in 2 bytes and the payload length in 4, both low byte first,
    // then the payload. For example chunk(100, le16(1)) gives 00 64 00 02 00 00 00 01 00.
    auto chunk = [](std::uint16_t tag, const std::string& payload) {
        std::string c(1, '\0');
        c += static_cast<char>(tag & 0xFF);
        c += static_cast<char>(tag >> 8);
        const auto n = static_cast<std::uint32_t>(payload.size());
        for (int i = 0; i < 4; ++i)
            c += static_cast<char>(n >> (8 * i));
        return c + payload;
    };
    auto le16 = [](std::uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    // compressBound is the largest size compress can produce for this input, so the buffer cannot
    // be too small. zn goes in as the room available and comes back as the bytes written, and only
    // that many may go into the file.
    std::vector<unsigned char> z(compressBound(static_cast<uLong>(rgb.size())));
    uLongf zn = static_cast<uLongf>(z.size());
    compress(z.data(), &zn, rgb.data(), static_cast<uLong>(rgb.size()));
    std::string f = "TLAU" + chunk(100, le16(1)) + chunk(101, le16(W) + le16(H) + le16(3) + le16(0)) +
                    chunk(102, le16(0)) + chunk(103, "");
    std::string strip;
    for (int i = 0; i < 4; ++i)
        strip += static_cast<char>(zn >> (8 * i));
    // The strip record is 8 bytes: the compressed length in 4, the row count in 2 and a zero in 2.
    // The compressed bytes themselves follow after this chunk and are not counted in its length.
    strip += le16(H) + le16(0);
    return f + chunk(106, strip) + std::string(reinterpret_cast<const char*>(z.data()), zn);
}

// Gives each test a directory of its own with the source picture as a PPM file and as pixels in
// memory, and a trace that starts empty.
class GenericReadTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string ppm;
    imgtest::Pnm picture;

    void SetUp() override
    {
        // 16 colours, so that every format holds the picture as it is.
        const std::string full = dir.file("full.ppm");
        imgtest::write_ppm(full, W, H, imgtest::pattern_rgb(W, H));
        ppm = dir.file("pic.ppm");
        // A fatal failure here keeps the test body from running, so no test works on a missing or
        // half-made picture.
        ASSERT_TRUE(run("pnmquant 16 " + quote(full) + " > " + quote(ppm)));
        ASSERT_TRUE(imgtest::read_pnm(ppm, picture));
        traced.clear();
        // The sink appends, so text from several reads piles up until a test clears the string.
        ISSetTraceSink([](const char* text) { traced += text; });
    }
    // The sink outlives the fixture unless it is removed, and would go on collecting text from
    // tests that do not use it.
    void TearDown() override { ISSetTraceSink(nullptr); }
};

// Runs one file of each type through the generic read and checks the reader's trace line, the size
// and the pixels.
TEST_F(GenericReadTest, EveryTypeDispatchesToItsReader)
{
    // The grey and bilevel pictures the netpbm files hold.
    const std::string pgm = dir.file("pic.pgm"), pbm = dir.file("pic.pbm");
    // The bilevel file is made from the grey one, and both are read back to get the expected
    // pixels, so the rounding and dithering of the converters need not be repeated here.
    ASSERT_TRUE(run("ppmtopgm " + quote(ppm) + " > " + quote(pgm)));
    ASSERT_TRUE(run("pgmtopbm " + quote(pgm) + " > " + quote(pbm)));
    imgtest::Netpbm grey, bilevel;
    ASSERT_TRUE(imgtest::read_netpbm(pgm, grey));
    ASSERT_TRUE(imgtest::read_netpbm(pbm, bilevel));
    std::vector<unsigned char> grey_rgb, bilevel_rgb;
    // Grey is expected back as RGB, so each sample is written three times: 90 becomes 90, 90, 90.
    for (std::uint32_t v : grey.samples)
        grey_rgb.insert(grey_rgb.end(), 3, static_cast<unsigned char>(v));
    // In a PBM file a set bit is black, hence 1 becomes 0, 0, 0 and 0 becomes 255, 255, 255.
    for (std::uint32_t v : bilevel.samples)
        bilevel_rgb.insert(bilevel_rgb.end(), 3, v ? 0 : 255);
    const std::string jpeg_back = dir.file("jpeg.ppm");

    struct Case {
        const char* name;     // the file's name
        std::string command;  // makes it from the picture ("" : written here)
        const char* trace;    // the reader's line in the trace
        // Points at one of the pixel vectors above, which must outlive the table. Null marks the
        // JPEG case, where the loss in coding rules out comparing with the source picture.
        const std::vector<unsigned char>* expected;
    };
    const std::string in = quote(ppm);
    auto to = [&](const char* name) { return quote(dir.file(name)); };
    const Case cases[] = {
        {"a.bmp", "ppmtobmp " + in + " > " + to("a.bmp"), "Reading generic as BMP\n", &picture.pixels},
        {"a.gif", "pamtogif " + in + " > " + to("a.gif"), "Reading generic as GIF\n", &picture.pixels},
        {"a.jpg", "cjpeg -quality 95 " + in + " > " + to("a.jpg"), "Reading generic as JPG\n", nullptr},
        {"a.png", "pnmtopng " + in + " > " + to("a.png"), "Reading generic as PNG\n", &picture.pixels},
        {"a.pcx", "ppmtopcx -24bit " + in + " > " + to("a.pcx"), "Reading generic as PCX\n", &picture.pixels},
        {"a.tif", "pnmtotiff " + in + " > " + to("a.tif"), "Reading generic as TIFF\n", &picture.pixels},
        {"a.psd", "convert " + in + " -depth 8 " + to("a.psd"), "Reading generic as PSD", &picture.pixels},
        {"a.tla", "", "Reading generic as TLA", &picture.pixels},
        {"a.wbmp", "pbmtowbmp " + quote(pbm) + " > " + to("a.wbmp"), "Reading generic as WBMP", &bilevel_rgb},
        {"a.tga", "ppmtotga -rgb -norle " + in + " > " + to("a.tga"), "Reading generic as TGA\n", &picture.pixels},
        {"a.pbm", "cp " + quote(pbm) + " " + to("a.pbm"), "Reading generic as PBM", &bilevel_rgb},
        {"a.pgm", "cp " + quote(pgm) + " " + to("a.pgm"), "Reading generic as PGM", &grey_rgb},
        {"a.ppm", "cp " + in + " " + to("a.ppm"), "Reading generic as PPM", &picture.pixels},
        // Named otherwise: the bytes decide.
        {"png.dat", "pnmtopng " + in + " > " + to("png.dat"), "Reading generic as PNG\n", &picture.pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.command.empty())
            write_file(path, tla_of(picture.pixels));
        else
            ASSERT_TRUE(run(c.command));
        // Without this, png.dat would pass on the PNG line left behind by a.png.
        traced.clear();
        // Starts at a value other than 0, so that success has to be reported by the read itself.
        std::int32_t code = -1;
        const imgtest::Pnm back = imgtest::generic_read(path, code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(traced.find(c.trace), std::string::npos) << traced;
        EXPECT_EQ(back.width, W);
        EXPECT_EQ(back.height, H);
        if (c.expected) {
            EXPECT_EQ(back.pixels, *c.expected);
        } else {
            // djpeg decodes the same file for reference. A difference of up to 2 per sample is
            // accepted, since two JPEG decoders may round differently.
            ASSERT_TRUE(run("djpeg " + to(c.name) + " > " + quote(jpeg_back)));
            imgtest::Pnm jpeg;
            ASSERT_TRUE(imgtest::read_pnm(jpeg_back, jpeg));
            EXPECT_LE(imgtest::max_difference(back.pixels, jpeg.pixels), 2);
        }
    }

    // A Photo CD pack is read at Base, 768 x 512.
    const std::string big = dir.file("big.ppm"), pcd = dir.file("a.pcd");
    // The picture already has the size expected back. Only size, code and trace are checked for
    // this type, not the pixels.
    imgtest::write_ppm(big, 768, 512, imgtest::pattern_rgb(768, 512));
    ASSERT_TRUE(run("convert " + quote(big) + " " + quote(pcd)));
    traced.clear();
    std::int32_t code = -1;
    const imgtest::Pnm photo = imgtest::generic_read(pcd, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(photo.width, 768);
    EXPECT_EQ(photo.height, 512);
    EXPECT_NE(traced.find("Reading generic as PCD"), std::string::npos);
}

TEST(GenericReadNames, ExtensionsMapToReaders)
{
    // Mixed case must not matter, and a dot in a directory name must not count as an extension:
    // dir.png/file has none.
    const std::pair<const char*, ISGenericReader> names[] = {
        {"x.BMP", ISGenericReader::BMP},        {"x.wbmp", ISGenericReader::WBMP},  {"x.Wbm", ISGenericReader::WBMP},
        {"x.pcd", ISGenericReader::PCD},        {"x.gif", ISGenericReader::GIF},    {"x.tga", ISGenericReader::TGA},
        {"x.jpeg", ISGenericReader::JPEG},      {"x.JPG", ISGenericReader::JPEG},   {"x.tif", ISGenericReader::TIFF},
        {"x.tiff", ISGenericReader::TIFF},      {"x.pcx", ISGenericReader::PCX},    {"x.psd", ISGenericReader::PSD},
        {"x.tla", ISGenericReader::TLA},        {"x.png", ISGenericReader::PNG},    {"x.wmf", ISGenericReader::Metafile},
        {"x.EMF", ISGenericReader::Metafile},   {"x.pbm", ISGenericReader::PBM},    {"x.pgm", ISGenericReader::PGM},
        {"x.ppm", ISGenericReader::PPM},        {"x.dat", ISGenericReader::Unknown}, {"noext", ISGenericReader::Unknown},
        {"dir.png/file", ISGenericReader::Unknown},
    };
    for (const auto& [name, reader] : names)
        EXPECT_EQ(ISGenericReaderOfName(name), reader) << name;
    // Types the bytes decide, and those left to the name.
    EXPECT_EQ(ISGenericReaderOfType(IS40_TYPE_WMF), ISGenericReader::Metafile);
    EXPECT_EQ(ISGenericReaderOfType(IS40_TYPE_EMF), ISGenericReader::Metafile);
    EXPECT_EQ(ISGenericReaderOfType(IS40_TYPE_TLA_PROTECTED), ISGenericReader::TLAProtected);
    EXPECT_EQ(ISGenericReaderOfType(IS40_TYPE_PCD), ISGenericReader::PCD);
    // Type numbers with no reader of their own must give Unknown, which leaves the choice to the
    // file's name. Type 15 is put to use in the next test.
    for (std::int32_t type : {0, 9, 15, 17, 18, 19})
        EXPECT_EQ(ISGenericReaderOfType(type), ISGenericReader::Unknown) << type;
}

TEST_F(GenericReadTest, ExtensionFallbackAndRefusals)
{
    // A Photo CD overview pack guesses as type 15: its name takes it to the
    // Photo CD reader, which refuses it.
    std::string overview(8192, '\0');
    // Copies the seven letters without their terminator; the rest of the 8192 bytes stays zero.
    std::memcpy(&overview[0], "PCD_OPA", 7);
    const std::string opa = dir.file("over.pcd");
    write_file(opa, overview);
    std::int32_t code = -1;
    EXPECT_TRUE(imgtest::generic_read(opa, code).pixels.empty());
    EXPECT_EQ(code, 64);
    EXPECT_NE(traced.find("Reading generic as PCD"), std::string::npos);
    // Unknown bytes under an unknown name.
    const std::string junk = dir.file("junk.dat");
    write_file(junk, "nothing to see here");
    // code still holds 64 from the read above, so the 5 expected next shows that this read set it
    // anew. The trace is not cleared in between, which does no harm as the two texts looked for
    // differ.
    EXPECT_TRUE(imgtest::generic_read(junk, code).pixels.empty());
    EXPECT_EQ(code, 5);
    EXPECT_NE(traced.find("Unknown format in generic read\n"), std::string::npos);

    // No source, a closed source.
    EXPECT_EQ(IS40_ReadImage(nullptr, 0, nullptr, 0), nullptr);
    // The last error is read straight after the call it belongs to, before another library call
    // can replace it.
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    CISIO_Memory closed(nullptr, 0);
    closed.close();
    EXPECT_EQ(IS40_ReadImage(&closed, 0, nullptr, 0), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 38);
}

TEST_F(GenericReadTest, MetafilesComeOnlyFromFiles)
{
    // A placeable metafile's signature.
    std::string wmf("\xD7\xCD\xC6\x9A", 4);
    wmf.append(40, '\0');
    ISThreadState* state = ISGetThreadState();
    // Counts log entries that mention the metafile reader. Each comparison adds 0 or 1, so an
    // entry naming it twice still counts once.
    auto metafile_calls = [&] {
        std::size_t n = 0;
        for (const ISLogEntry& e : state->log)
            n += e.text.find("IS40_ReadMetafile") != std::string::npos;
        return n;
    };
    // Entries may be in the log already, so the checks below compare against this count and not
    // against zero.
    const std::size_t before = metafile_calls();
    CISIO_Memory memory(wmf.data(), wmf.size());
    EXPECT_EQ(IS40_ReadImage(&memory, 0, nullptr, 0), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    EXPECT_EQ(metafile_calls(), before);  // the metafile reader was not asked
    // The bytes were recognised as a metafile, so the refusal comes from the source being memory
    // and not from an unknown type.
    EXPECT_NE(traced.find("Reading generic as WMF\n"), std::string::npos);

    // From a file the metafile reader is asked, with the file's path.
    const std::string path = dir.file("a.wmf");
    write_file(path, wmf);
    std::int32_t code = -1;
    imgtest::generic_read(path, code);
    // Only the call is checked, not its result, because the file is a signature followed by zeros.
    EXPECT_EQ(metafile_calls(), before + 1);
}

// Counts calls to counting_alloc alone; reallocations and frees leave it as it is.
std::uint32_t g_user_allocs = 0;
// GMEM_FIXED makes the returned handle the address of the block itself, so it can serve as a plain
// pointer and later be handed to GlobalFree.
void* counting_alloc(std::uint32_t size, std::uint32_t)
{
    ++g_user_allocs;
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}
void* counting_realloc(void* block, std::uint32_t size, std::uint32_t)
{
    // GMEM_MOVEABLE lets a fixed block move to a new address when it cannot grow in place; without
    // it such a request may fail.
    return GlobalReAlloc(static_cast<HGLOBAL>(block), size, GMEM_MOVEABLE);
}
BOOL counting_free(void* block, std::uint32_t)
{
    GlobalFree(static_cast<HGLOBAL>(block));
    return TRUE;
}

// Installs counting allocators, runs good and broken files through the generic read, and expects
// the callbacks unchanged afterwards and not used meanwhile.
TEST_F(GenericReadTest, UserAllocatorsAreParkedAndPutBack)
{
    ASSERT_TRUE(IS40_SetUserAllocCallbacks(counting_alloc, counting_realloc, counting_free, 77));
    ISThreadState* state = ISGetThreadState();
    // Compares all three callbacks and the data value, so a partial restore is noticed as well.
    auto untouched = [&] {
        return state->user_alloc == counting_alloc && state->user_realloc == counting_realloc &&
               state->user_free == counting_free && state->user_alloc_data == 77;
    };
    g_user_allocs = 0;
    const std::string psd = dir.file("a.psd"), pcd = dir.file("a.pcd"), big = dir.file("big.ppm");
    ASSERT_TRUE(run("convert " + quote(ppm) + " -depth 8 " + quote(psd)));
    imgtest::write_ppm(big, 768, 512, imgtest::pattern_rgb(768, 512));
    ASSERT_TRUE(run("convert " + quote(big) + " " + quote(pcd)));
    const std::string bad = dir.file("bad.psd");
    std::string broken = read_file(psd);
    // Half a PSD file makes the read run short, which checks that the callbacks are also put back
    // on that path.
    broken.resize(broken.size() / 2);
    write_file(bad, broken);
    for (const std::string& path : {psd, pcd, ppm, bad}) {
        SCOPED_TRACE(path);
        std::int32_t code = -1;
        imgtest::generic_read(path, code);
        EXPECT_TRUE(untouched());
    }
    // Every buffer of the reads came from the system heap.
    EXPECT_EQ(g_user_allocs, 0u);
    // A direct read still uses them.
    const std::string file = read_file(psd);
    CISIO_Memory src(file.data(), file.size());
    std::uint32_t w = 0, h = 0;
    void* pixels = IS40_ReadPSD(&src, &w, &h, 24, nullptr, 0);
    // Shows that the zero above was not due to callbacks that never work: the same PSD read
    // directly takes exactly one block from them.
    EXPECT_EQ(g_user_allocs, 1u);
    // The block came from counting_alloc, which uses GlobalAlloc, so GlobalFree is the matching
    // release.
    GlobalFree(static_cast<HGLOBAL>(pixels));
    // The callbacks are kept in the thread's state and would otherwise stay in force for later
    // tests on this thread.
    IS40_SetUserAllocCallbacks(nullptr, nullptr, nullptr, 0);
}

}  // namespace
