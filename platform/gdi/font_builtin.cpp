// The built-in font engine: synthetic, fully deterministic glyphs whose
// metrics follow only from the height and width asked for:
//   cell height H = |lfHeight| (16 when 0), descent = H / 5, ascent = H - descent,
//   every character (fixed pitch) advances W = lfWidth, or (H + 1) / 2 when 0.
// A glyph is a frame from the cap line to the baseline, one column narrower
// than the advance, holding a pattern made from the character code; the
// letters g j p q y , ; reach down into the descent.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/fonts.h"

namespace gdi {
namespace {

class BuiltinFace : public FontFace {
public:
    explicit BuiltinFace(const LOGFONTA& lf)
    {
        int h = lf.lfHeight == 0 ? 16 : (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
        h = std::clamp(h, 1, 4096);
        int w = lf.lfWidth > 0 ? std::min<int>(lf.lfWidth, 4096) : std::max(1, (h + 1) / 2);
        m_.descent = h / 5;
        m_.ascent = h - m_.descent;
        m_.ave_char_width = w;
        m_.max_char_width = w;
        m_.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
        m_.fixed_pitch = true;
        m_.family = static_cast<BYTE>(lf.lfPitchAndFamily & 0xF0);
        name_.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        if (name_.empty())
            name_ = "System";
        bold_ = m_.weight >= FW_SEMIBOLD;
    }
    const FontMetrics& metrics() const override { return m_; }
    // Each glyph is made when it is first asked for: a large face makes
    // only the characters drawn in it.
    const Glyph& glyph(unsigned char c) const override
    {
        std::call_once(made_[c], [this, c] { make_glyph(c); });
        return glyphs_[c];
    }
    std::string face_name() const override { return name_; }

private:
    void make_glyph(unsigned char c) const
    {
        Glyph& g = glyphs_[c];
        g.advance = m_.ave_char_width;
        if (c <= 0x20 || c == 0x7F || c == 0xA0)
            return;
        bool descender = std::strchr("gjpqy,;", c) != nullptr && c != 0;
        int cap = std::max(1, m_.ascent - std::max(1, m_.ascent / 5));
        g.left = 0;
        g.width = std::max(1, g.advance - 1);
        g.top = -cap;
        g.height = cap + (descender ? std::max(0, m_.descent - 1) : 0);
        if (g.height <= 0)
            return;
        g.mask.assign(static_cast<std::size_t>(g.width * g.height), 0);
        int stroke = bold_ ? 2 : 1;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                bool frame = x < stroke || x >= g.width - stroke || y < stroke || y >= g.height - stroke;
                bool mark = ((c >> ((x * 3 + y) % 8)) & 1) && (x + y) % 2 == 0;
                g.mask[static_cast<std::size_t>(y * g.width + x)] = (frame || mark) ? 1 : 0;
            }
        find_glyph_runs(g);
    }

    FontMetrics m_;
    std::string name_;
    bool bold_ = false;
    mutable Glyph glyphs_[256];
    mutable std::once_flag made_[256];
};

class BuiltinEngine : public FontEngine {
public:
    std::shared_ptr<const FontFace> open(const LOGFONTA& lf) const override
    {
        return cache_.open(lf, [](const LOGFONTA& l) { return std::make_shared<const BuiltinFace>(l); });
    }
    std::vector<FontFamily> families() const override
    {
        return {{"Arial", false, FF_SWISS},
                {"Courier New", true, FF_MODERN},
                {"MS Sans Serif", false, FF_SWISS},
                {"Times New Roman", false, FF_ROMAN}};
    }
    const char* name() const override { return "builtin"; }

private:
    mutable FaceCache cache_;
};

}  // namespace

std::unique_ptr<FontEngine> make_builtin_engine() { return std::make_unique<BuiltinEngine>(); }

}  // namespace gdi
