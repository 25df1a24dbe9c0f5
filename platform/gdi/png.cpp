// PNG output of surfaces, for looking at drawing results and for the
// clipboard.
#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/gdi/internal.h"

namespace gdi {

namespace {

// libpng calls this for each piece of output. The io pointer is the vector that encode_png passed
// to png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Must exist although it does nothing: given a null flush function, libpng falls back to its own,
// which treats the io pointer as a FILE.
void no_flush(png_structp) {}

}  // namespace

// Encodes in memory as 8-bit RGB. On failure the output is empty and the reason goes to error, if
// one was given.
bool encode_png(const Surface& surface, std::vector<unsigned char>& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    out.clear();
    if (surface.width <= 0 || surface.height <= 0)
        return fail("empty surface");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return fail("libpng failed");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("libpng failed");
    }
    // Declared before setjmp, so that a jump back there does not skip its construction or
    // destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(surface.width) * 3);
    // With no error handler installed, libpng reports errors by jumping back here, where setjmp
    // then returns non-zero. The partial output is thrown away.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return fail("encoding the PNG failed");
    }
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width), static_cast<png_uint_32>(surface.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            std::uint32_t p = surface.at(x, y);
            // A pixel 0x112233 becomes the bytes 11 22 33; the top byte is ignored.
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes before opening the file, so a failed encoding leaves an existing file untouched.
bool write_png(const Surface& surface, const std::string& path, std::string* error)
{
    std::vector<unsigned char> bytes;
    if (!encode_png(surface, bytes, error))
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    // The flush brings out write errors that would otherwise stay hidden in the stdio buffer until
    // the file is closed.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        if (error)
            *error = file ? "writing " + path + " failed" : "cannot create " + path;
        return false;
    }
    return true;
}

bool write_png(HDC hdc, const std::string& path, std::string* error)
{
    auto surface = gdi_dc_surface(hdc);
    if (!surface) {
        if (error)
            *error = "the DC has no surface";
        return false;
    }
    return write_png(*surface, path, error);
}

}  // namespace gdi
