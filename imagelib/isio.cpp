/*
 * Supplies the byte sources the image readers pull from, one over a stdio stream and one over a
 * caller's memory, and recognises a picture's format from its bytes or file name. The source
 * methods answer with false or a short count, while the IS40_ entry points run inside ISEntry and
 * put their error in ctx.code. A file source is handed out by IS40_OpenFileSource as an owned raw
 * pointer and goes back through IS40_CloseSource, which closes the stream and then deletes the
 * object. Guessing a type starts at the source's current position and leaves it moved, so a caller
 * that decodes next has to seek back itself.
 */
#include "imagelib/isio.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/crt.h"
#include "platform/paths.h"

namespace ImgSource {

bool CISIO_File::open(const char* path)
{
    if (!path || !*path)
        return false;
    // Only a regular file is a source (a directory opens but never reads).
    struct stat st {};
    if (::stat(resolve_ci(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::FILE* f = crt::fopen(path, "rb");
    if (!f)
        return false;
    // Read in blocks: the platform's streams are unbuffered (for their
    // writes), and the readers ask for a few bytes at a time. The buffer
    // is given: an unbuffered stream keeps its one-byte buffer when asked
    // for full buffering without one, and then reads a byte at a time.
    constexpr std::size_t kBlock = 1 << 16;
    // Without memory for the block the file still opens and reads, only with the stream's own
    // buffering. setvbuf has to come before any other operation on the stream, so it is done here
    // and not at the first read.
    buffer_.reset(new (std::nothrow) char[kBlock]);
    if (buffer_)
        std::setvbuf(f, buffer_.get(), _IOFBF, kBlock);
    file_ = f;
    mode_ = kFileRead;
    writable_ = false;
    flag2_ = false;
    path_.assign(path, std::min(std::strlen(path), kPathChars - 1));
    return true;
}

bool CISIO_File::read_exact(void* buffer, std::uint32_t n) { return read(buffer, n) == n; }

// An element size of 1 makes fread's result a byte count, so a short read tells exactly how much
// arrived; read_exact compares that count with n.
std::uint32_t CISIO_File::read(void* buffer, std::uint32_t n)
{
    if (!file_ || !buffer || n == 0)
        return 0;
    return static_cast<std::uint32_t>(std::fread(buffer, 1, n, file_));
}

// Turns each origin into an absolute place before moving: in a file of 100 bytes, offset -18 from
// origin 2 becomes 82. An origin other than 1 or 2 counts from the start.
bool CISIO_File::seek(std::int32_t offset, std::int32_t origin)
{
    if (!file_)
        return false;
    // A place before the start is refused here, leaving the position as
    // it was (the stream itself may lose its place on a failed seek).
    long base = 0;
    if (origin == 1) {
        base = std::ftell(file_);
    } else if (origin == 2) {
        std::int32_t length = 0;
        if (!size(length))
            return false;
        base = length;
    }
    if (base < 0 || base + offset < 0)
        return false;
    // A reader that seeks to where it already is (libtiff before every
    // strip) keeps the block read ahead instead of reading it again.
    if (!writable_ && !std::feof(file_) && std::ftell(file_) == base + offset)
        return true;
    // Also taken when the stream already stands at this place with its end-of-file flag set,
    // because fseek clears the flag that at_end reports.
    return std::fseek(file_, base + offset, SEEK_SET) == 0;
}

bool CISIO_File::size(std::int32_t& out)
{
    out = 0;
    if (!file_)
        return false;
    if (writable_)
        std::fflush(file_);
    // The stream's own end, kept where it was: the file's length.
    long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(file_);
    // Goes back even when the end could not be told, so that asking for the size does not move a
    // reader. The seeks clear the end-of-file flag, so at_end answers false until a later read
    // runs out again.
    std::fseek(file_, here, SEEK_SET);
    if (end < 0)
        return false;
    out = static_cast<std::int32_t>(end);
    return true;
}

bool CISIO_File::tell(std::int32_t& out)
{
    out = 0;
    if (!file_)
        return false;
    long pos = std::ftell(file_);
    if (pos < 0)
        return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(pos));
    return true;
}

// Standing exactly behind the last byte is not enough: feof turns true once a read has tried to go
// further.
bool CISIO_File::at_end() { return file_ && std::feof(file_) != 0; }

bool CISIO_File::write(const void* buffer, std::uint32_t elem_size, std::uint32_t count)
{
    if (!writable_ || !file_)
        return false;
    return std::fwrite(buffer, elem_size, count, file_) == count;
}

bool CISIO_File::close()
{
    // The mode is set to closed even when there is no stream. A second close finds file_ null and
    // returns false.
    CISIO::close();
    if (!file_)
        return false;
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    // The stream uses this memory until fclose has returned, so it must not be released earlier.
    buffer_.reset();
    return ok;
}

// Shares the stream instead of opening it again: both objects then move one position, and the
// shared_ptr keeps the buffer alive while either holds it. Only one of the two may close the
// stream.
void CISIO_File::copy_from(const CISIO_File& other)
{
    file_ = other.file_;
    buffer_ = other.buffer_;
    mode_ = other.mode_;
    path_ = other.path_;
    writable_ = other.writable_;
    flag2_ = other.flag2_;
}

bool ISSourceReady(ISCallContext& ctx, const CISIO* source)
{
    if (!source) {
        ctx.code = 5;
        return false;
    }
    if (!source->valid()) {
        ctx.code = 38;
        return false;
    }
    return true;
}

bool ISReadArgsReady(ISCallContext& ctx, const CISIO* source, const std::uint32_t* width, const std::uint32_t* height,
                     const void* third)
{
    if (!ISSourceReady(ctx, source))
        return false;
    // When the caller names no third output, the default is the address of kISNoOutput, which is
    // not null and passes.
    if (!width || !height || !third) {
        ctx.code = 5;
        return false;
    }
    return true;
}

// Null data forces the size to 0, so no read ever copies from it. The mode differs from kFileRead,
// which makes valid() true and keeps type_from_name away.
CISIO_Memory::CISIO_Memory(const void* data, std::size_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0)
{
    mode_ = kMemoryRead;
}

std::uint32_t CISIO_Memory::read(void* buffer, std::uint32_t n)
{
    if (!buffer)
        return 0;
    // A seek may have left pos_ beyond the size; the test keeps the unsigned subtraction from
    // wrapping, and such a read gets 0 bytes.
    const std::size_t left = pos_ < size_ ? size_ - pos_ : 0;
    const std::size_t got = std::min<std::size_t>(n, left);
    if (got)
        std::memcpy(buffer, data_ + pos_, got);
    pos_ += got;
    // Behaves like a stream's flag: with 4 bytes left, a read of 4 leaves it false and a read of 5
    // sets it.
    at_end_ = got < n;
    return static_cast<std::uint32_t>(got);
}

bool CISIO_Memory::seek(std::int32_t offset, std::int32_t origin)
{
    const std::int64_t base = origin == 1 ? static_cast<std::int64_t>(pos_)
                              : origin == 2 ? static_cast<std::int64_t>(size_)
                                            : 0;
    const std::int64_t to = base + offset;
    // Only a place before the start is refused. One past the end is accepted, and reads there
    // return 0.
    if (to < 0)
        return false;
    pos_ = static_cast<std::size_t>(to);
    at_end_ = false;
    return true;
}

bool CISIO_Memory::size(std::int32_t& out)
{
    out = static_cast<std::int32_t>(size_);
    return true;
}

bool CISIO_Memory::tell(std::int32_t& out)
{
    out = static_cast<std::int32_t>(pos_);
    return true;
}

namespace {

// The length is stored because some signatures contain zero bytes, at which a C string would end.
// A row of length 0 never matches by content.
struct Signature {
    std::int32_t type;
    std::uint32_t offset;
    std::uint32_t length;
    const char* bytes;
};

// Tried in this order; the first match decides.
constexpr std::array<Signature, 32> kSignatures{{
    {IS40_TYPE_BMP, 0, 2, "BM"},
    {IS40_TYPE_PAX, 0, 3, "PAX"},
    {IS40_TYPE_GIF, 0, 6, "GIF89a"},
    {IS40_TYPE_GIF, 0, 6, "GIF87a"},
    {IS40_TYPE_JPEG, 0, 4, "\xFF\xD8\xFF\xE0"},
    {IS40_TYPE_JPEG, 0, 3, "\xFF\xD8\xFF"},
    {IS40_TYPE_PCX, 0, 2, "\x0A\x00"},
    {IS40_TYPE_PCX, 0, 2, "\x0A\x02"},
    {IS40_TYPE_PCX, 0, 2, "\x0A\x03"},
    {IS40_TYPE_PCX, 0, 2, "\x0A\x05"},
    {IS40_TYPE_TIFF, 0, 2, "MM"},
    {IS40_TYPE_TIFF, 0, 2, "II"},
    {IS40_TYPE_PNG, 0, 8, "\x89PNG\r\n\x1A\n"},
    {IS40_TYPE_WMF, 0, 5, "\x01\x00\x09\x00\x00"},
    {IS40_TYPE_WMF, 0, 4, "\xD7\xCD\xC6\x9A"},
    {IS40_TYPE_EMF, 40, 4, " EMF"},
    {IS40_TYPE_PSD, 0, 4, "8BPS"},
    {IS40_TYPE_TLA_PROTECTED, 0, 4, "TLA\x01"},
    {IS40_TYPE_TLA, 0, 4, "TLAU"},
    {IS40_TYPE_PCD_OVERVIEW, 0, 7, "PCD_OPA"},
    {IS40_TYPE_JP2, 4, 5, "jP  \x0D"},
    {IS40_TYPE_JP2, 0, 2, "\xFF\x4F"},
    {IS40_TYPE_JP2_PREFIXED, 4, 2, "\xFF\x4F"},
    {IS40_TYPE_WBMP, 0, 2, "\x00\x00"},
    {IS40_TYPE_TGA, 0, 0, ""},
    {IS40_TYPE_FLASHPIX, 0, 4, "\xD0\xCF\x11\xE0"},
    {IS40_TYPE_PBM, 0, 2, "P1"},
    {IS40_TYPE_PBM, 0, 2, "P4"},
    {IS40_TYPE_PGM, 0, 2, "P2"},
    {IS40_TYPE_PGM, 0, 2, "P5"},
    {IS40_TYPE_PPM, 0, 2, "P3"},
    {IS40_TYPE_PPM, 0, 2, "P6"},
}};

// The type the source's name gives: ".wbmp"/".wbm" WBMP, ".tga" TGA.
std::int32_t type_from_name(const CISIO& source)
{
    if (source.open_mode() != CISIO::kFileRead)
        return IS40_TYPE_UNKNOWN;
    std::string path = source.path();
    // A dot in a directory name does no harm: "a.d/pic" gives ".d/pic", which equals none of the
    // known endings.
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return IS40_TYPE_UNKNOWN;
    std::string ext = path.substr(dot);
    if (iequals(ext, ".wbmp") || iequals(ext, ".wbm"))
        return IS40_TYPE_WBMP;
    if (iequals(ext, ".tga"))
        return IS40_TYPE_TGA;
    return IS40_TYPE_UNKNOWN;
}

// Asks the signature table first, then the file name, then the TGA footer, then the image pack
// mark. An unknown type comes with code 3 when the source was too short for a check, and without a
// code when the checks ran and nothing matched.
std::int32_t guess_type(CISIO& source, ISCallContext& ctx)
{
    // 44 bytes just cover the furthest signature, the EMF one at 40 to 43.
    unsigned char head[44] = {};
    std::uint32_t got = source.read(head, sizeof head);
    if (got == 0) {
        ctx.code = 3;
        return IS40_TYPE_UNKNOWN;
    }
    std::int32_t result = IS40_TYPE_UNKNOWN;
    for (const Signature& sig : kSignatures) {
        if (sig.length == 0 || got < sig.offset + sig.length)
            continue;
        if (std::memcmp(head + sig.offset, sig.bytes, sig.length) != 0)
            continue;
        // A WBMP match ends the search but leaves the type open, since a TGA file can also begin
        // with two zero bytes. The name and then the footer decide.
        if (sig.type != IS40_TYPE_WBMP)
            result = sig.type;
        break;
    }
    if (result == IS40_TYPE_UNKNOWN) {
        std::int32_t by_name = type_from_name(source);
        if (by_name != IS40_TYPE_UNKNOWN) {
            result = by_name;
        } else {
            // A TGA file of the second version ends with its footer.
            unsigned char footer[18];
            if (!source.seek(-18, 2) || source.read(footer, 18) != 18) {
                ctx.code = 3;
                return IS40_TYPE_UNKNOWN;
            }
            // The text is 17 characters long; the 18th byte is read but not compared.
            if (std::memcmp(footer, "TRUEVISION-XFILE.", 17) == 0)
                result = IS40_TYPE_TGA;
        }
    }
    if (result != IS40_TYPE_UNKNOWN)
        return result;
    // A Photo CD image pack says "PCD" at 2048.
    if (!source.seek(2048, 0))
        return IS40_TYPE_UNKNOWN;
    unsigned char pcd[3];
    if (!source.read_exact(pcd, 3)) {
        ctx.code = 3;
        return IS40_TYPE_UNKNOWN;
    }
    return std::memcmp(pcd, "PCD", 3) == 0 ? IS40_TYPE_PCD : IS40_TYPE_UNKNOWN;
}

}  // namespace

}  // namespace ImgSource

using namespace ImgSource;

CISIO* IS40_OpenFileSource(const char* path)
{
    return ISEntry<CISIO*>("IS40_OpenFileSource", nullptr, true, [&](ISThreadState&, ISCallContext& ctx) -> CISIO* {
        // Owned here until open succeeds, so a failed open frees the object.
        auto source = std::unique_ptr<CISIO_File>(new (std::nothrow) CISIO_File);
        if (!source) {
            ctx.code = 1;
            return nullptr;
        }
        if (!source->open(path)) {
            ctx.code = 2;
            return nullptr;
        }
        return source.release();
    });
}

BOOL IS40_Seek(CISIO* source, std::int32_t offset, std::int32_t origin)
{
    return ISEntry<BOOL>("IS40_Seek", FALSE, true, [&](ISThreadState&, ISCallContext& ctx) -> BOOL {
        if (!source) {
            ctx.code = 5;
            return FALSE;
        }
        return source->seek(offset, origin) ? TRUE : FALSE;
    });
}

std::int32_t IS40_CloseSource(CISIO* source)
{
    return ISEntry<std::int32_t>("IS40_CloseSource", 0, true, [&](ISThreadState&, ISCallContext& ctx) {
        if (!source) {
            ctx.code = 5;
            return 0;
        }
        // tell needs the open stream, so the position is taken before the close. It stays 0 when
        // it cannot be told.
        std::int32_t pos = 0;
        source->tell(pos);
        source->close();
        delete source;
        return pos;
    });
}

std::int32_t IS40_GuessFileType(CISIO* source)
{
    return ISEntry<std::int32_t>("IS40_GuessFileType", IS40_TYPE_UNKNOWN, false,
                                 [&](ISThreadState&, ISCallContext& ctx) -> std::int32_t {
                                     if (!source) {
                                         ctx.code = 5;
                                         return IS40_TYPE_UNKNOWN;
                                     }
                                     return guess_type(*source, ctx);
                                 });
}
