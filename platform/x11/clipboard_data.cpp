/*
 * Turns clipboard contents into what other programs read: text has its line ends reduced by
 * lf_lines before its characters are converted, and a bitmap is encoded from its surface.
 */
#include "platform/x11/clipboard_data.h"

#include "platform/codepage.h"
#include "platform/gdi/surface.h"

namespace x11 {

namespace {

std::string lf_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before an LF goes: "a\r\nb\r" becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string clipboard_utf8(std::string_view cp1252) { return cp1252_to_utf8(lf_lines(cp1252)); }

std::string clipboard_latin1(std::string_view cp1252)
{
    std::string out = lf_lines(cp1252);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        // Code page 1252 has printable characters here, such as the euro sign at 0x80, where
        // Latin-1 has control codes; from 0xA0 up both agree.
        if (b >= 0x80 && b < 0xA0)
            c = '?';
    }
    return out;
}

bool clipboard_png(HANDLE bitmap, std::vector<unsigned char>& png)
{
    png.clear();
    auto surface = gdi_bitmap_surface(static_cast<HBITMAP>(bitmap));
    return surface && gdi::encode_png(*surface, png);
}

}  // namespace x11
