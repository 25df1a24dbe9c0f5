#pragma once
// Font engines. A FontEngine turns a LOGFONTA into a FontFace: metrics and
// monochrome glyph masks for code page 1252 characters. Two engines:
//  - the built-in engine: deterministic synthetic glyphs whose metrics are
//    fixed by the height and width asked for (tests, headless runs);
//  - the FreeType engine: fontconfig picks a real face (DejaVu/Liberation in
//    place of the Windows faces), FreeType renders it without anti-aliasing.
// The engine in force is process-wide (set_font_engine).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace gdi {

// Ink on mask row y from column x0 to x1 (exclusive).
struct GlyphRun {
    int y = 0, x0 = 0, x1 = 0;
};

struct Glyph {
    int advance = 0;  // pixels to the next character's origin
    int left = 0;     // mask column 0 relative to the origin
    int top = 0;      // mask row 0 relative to the baseline (negative: above)
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> mask;  // width * height, 1 = ink
    std::vector<GlyphRun> runs;      // the mask's ink, row by row, left to right
    // The runs' box in mask cells (exclusive; all 0 without runs).
    int ink_left = 0, ink_top = 0, ink_right = 0, ink_bottom = 0;
};

// Fills g.runs from g.mask (once the mask is made).
inline void find_glyph_runs(Glyph& g)
{
    g.runs.clear();
    for (int y = 0; y < g.height; ++y) {
        const std::uint8_t* m = g.mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
        for (int x = 0; x < g.width;) {
            while (x < g.width && !m[x])
                ++x;
            int start = x;
            while (x < g.width && m[x])
                ++x;
            if (start < x)
                g.runs.push_back(GlyphRun{y, start, x});
        }
    }
    g.ink_left = g.ink_top = g.ink_right = g.ink_bottom = 0;
    if (g.runs.empty())
        return;
    g.ink_left = g.width;
    g.ink_top = g.runs.front().y;
    g.ink_bottom = g.runs.back().y + 1;
    for (const GlyphRun& r : g.runs) {
        g.ink_left = std::min(g.ink_left, r.x0);
        g.ink_right = std::max(g.ink_right, r.x1);
    }
}

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_char_width = 0;
    int max_char_width = 0;
    int weight = FW_NORMAL;
    bool fixed_pitch = false;
    BYTE family = FF_DONTCARE;
    int height() const { return ascent + descent; }
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FontMetrics& metrics() const = 0;
    // Glyph of a code page 1252 character.
    virtual const Glyph& glyph(unsigned char c) const = 0;
    // The face actually used (GetTextFaceA).
    virtual std::string face_name() const = 0;
};

struct FontFamily {
    std::string name;
    bool fixed_pitch = false;
    BYTE family = FF_DONTCARE;
    bool western = true;  // covers the Western (ANSI) character set
};

// The faces an engine opened last, by everything the LOGFONTA asks for
// (face, size, weight, angle ...): texts drawn one after another (labels of
// a plan) ask for the same few fonts again and again, and a kept face keeps
// the glyphs it rendered.
class FaceCache {
public:
    std::shared_ptr<const FontFace> open(const LOGFONTA& lf,
                                         const std::function<std::shared_ptr<const FontFace>(const LOGFONTA&)>& make)
    {
        std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONTA, lfFaceName));
        key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        {
            std::lock_guard lock(mutex_);
            auto it = faces_.find(key);
            if (it != faces_.end())
                return it->second;
        }
        auto face = make(lf);
        std::lock_guard lock(mutex_);
        if (faces_.size() >= kKept)
            faces_.clear();
        faces_.emplace(std::move(key), face);
        return face;
    }

private:
    static constexpr std::size_t kKept = 32;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const FontFace>> faces_;
};

class FontEngine {
public:
    virtual ~FontEngine() = default;
    virtual std::shared_ptr<const FontFace> open(const LOGFONTA& lf) const = 0;
    virtual std::vector<FontFamily> families() const = 0;
    virtual const char* name() const = 0;
};

enum class FontEngineKind { Builtin, FreeType };

// The engine in force. The default is FreeType when fontconfig finds a font,
// else the built-in engine; VANTREL_FONT_ENGINE=builtin|freetype overrides.
const FontEngine& font_engine();
void set_font_engine(FontEngineKind kind);
// False when fontconfig finds no usable font.
bool freetype_available();

std::unique_ptr<FontEngine> make_builtin_engine();
std::unique_ptr<FontEngine> make_freetype_engine();  // null when unavailable

}  // namespace gdi
