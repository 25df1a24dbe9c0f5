// The FreeType font engine: fontconfig chooses the face standing in for the
// Windows face asked for, FreeType renders monochrome glyphs (no
// anti-aliasing, so every pixel is either text colour or untouched).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <strings.h>

#include "platform/gdi/fonts.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/vector.h"

namespace gdi {
namespace {

FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

// Windows faces the program names, and the fontconfig families that stand
// in for them (metric-compatible where Debian has one).
const char* stand_in(const std::string& face, BYTE pitch_family)
{
    static const std::map<std::string, const char*> table = {
        {"arial", "Liberation Sans"},          {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},   {"system", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},      {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},        {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},       {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
    };
    std::string key;
    for (char c : face)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = table.find(key); it != table.end())
        return it->second;
    (void)pitch_family;
    return nullptr;
}

const char* generic(const std::string& face, BYTE pitch_family)
{
    std::string key;
    for (char c : face)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((pitch_family & 0xF0) == FF_MODERN || (pitch_family & 0x03) == FIXED_PITCH || key.find("courier") != std::string::npos)
        return "monospace";
    if ((pitch_family & 0xF0) == FF_ROMAN || key.find("times") != std::string::npos)
        return "serif";
    return "sans-serif";
}

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    bool mono = false;
};

std::optional<Match> match_uncached(const LOGFONTA& lf);

// The face fontconfig chooses for a LOGFONTA. It depends only on the face
// name, the pitch and family, whether bold and whether italic (not on the
// size): a font asked for at many sizes (the plan's labels at each scale)
// is matched once.
std::optional<Match> match(const LOGFONTA& lf)
{
    static std::mutex cache_mutex;
    static std::map<std::string, std::optional<Match>> cache;
    std::string key(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    key += '\0';
    key += static_cast<char>(lf.lfPitchAndFamily);
    key += lf.lfWeight >= FW_SEMIBOLD ? 'b' : 'r';
    key += lf.lfItalic ? 'i' : 'u';
    {
        std::lock_guard lock(cache_mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    std::optional<Match> m = match_uncached(lf);
    std::lock_guard lock(cache_mutex);
    if (cache.size() > 256)
        cache.clear();
    cache.emplace(std::move(key), m);
    return m;
}

std::optional<Match> match_uncached(const LOGFONTA& lf)
{
    if (!FcInit())
        return std::nullopt;
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    FcPattern* pat = FcPatternCreate();
    if (!face.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    if (const char* s = stand_in(face, lf.lfPitchAndFamily))
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(s));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic(face, lf.lfPitchAndFamily)));
    FcPatternAddInteger(pat, FC_WEIGHT, lf.lfWeight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!found)
        return std::nullopt;
    Match m;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int spacing = 0;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
        m.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family)
        m.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetInteger(found, FC_SPACING, 0, &spacing) == FcResultMatch)
        m.mono = spacing == FC_MONO;
    FcPatternDestroy(found);
    if (m.file.empty())
        return std::nullopt;
    return m;
}

std::mutex& ft_mutex()
{
    static std::mutex m;
    return m;
}

// The face's size for a LOGFONTA: pixels per em vertically and
// horizontally (a width asked for stretches the face), from the face's
// Windows ascent and descent.
struct FaceSize {
    int upem = 2048;
    double asc_u = 0, desc_u = 0, em = 16, x_em = 16, natural_avg = 0;
};

FaceSize face_size(FT_Face face, const LOGFONTA& lf)
{
    FaceSize z;
    z.upem = face->units_per_EM ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    z.asc_u = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    z.desc_u = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
    double em;
    if (lf.lfHeight < 0)
        em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        em = lf.lfHeight * z.upem / (z.asc_u + z.desc_u);
    else
        em = 16;
    z.em = std::clamp(em, 1.0, 4096.0);
    double avg_u = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth : z.upem / 2.0;
    z.natural_avg = avg_u * z.em / z.upem;
    z.x_em = z.em;
    if (lf.lfWidth > 0 && z.natural_avg > 0)
        z.x_em = z.em * lf.lfWidth / z.natural_avg;
    return z;
}

// A face file opened once and shared by the faces made of it at every
// size: each has a size of its own (FT_New_Size), made active while it
// loads its glyphs. Every call on the face is made under ft_mutex().
using FaceFile = std::shared_ptr<FT_FaceRec_>;

class FreeTypeFace : public FontFace {
public:
    FreeTypeFace(FaceFile file, FT_Size size, const Match& m, const LOGFONTA& lf)
        : file_(std::move(file)), size_(size), name_(m.family)
    {
        FT_Face face = file_.get();
        FaceSize z = face_size(face, lf);
        int upem = z.upem;
        double asc_u = z.asc_u, desc_u = z.desc_u, em = z.em, x_em = z.x_em, natural_avg = z.natural_avg;
        {
            std::lock_guard lock(ft_mutex());
            FT_Activate_Size(size_);
            FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(x_em * 64)),
                             static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
        }
        m_.ascent = static_cast<int>(std::ceil(asc_u * em / upem - 1e-6));
        m_.descent = static_cast<int>(std::ceil(desc_u * em / upem - 1e-6));
        if (lf.lfHeight > 0) {
            // The cell height asked for is the height we report.
            m_.descent = std::max(0, static_cast<int>(lf.lfHeight) - m_.ascent);
        }
        m_.internal_leading = std::max(0, m_.height() - static_cast<int>(std::lround(em)));
        m_.external_leading = 0;
        m_.ave_char_width = lf.lfWidth > 0 ? lf.lfWidth : std::max(1, static_cast<int>(std::lround(natural_avg)));
        m_.max_char_width = std::max(m_.ave_char_width,
                                     static_cast<int>(std::lround(face->max_advance_width * x_em / upem)));
        m_.weight = lf.lfWeight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL;
        m_.fixed_pitch = m.mono || FT_IS_FIXED_WIDTH(face);
        m_.family = m_.fixed_pitch ? FF_MODERN : static_cast<BYTE>(lf.lfPitchAndFamily & 0xF0);
    }
    ~FreeTypeFace() override
    {
        std::lock_guard lock(ft_mutex());
        FT_Done_Size(size_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    const FontMetrics& metrics() const override { return m_; }
    std::string face_name() const override { return name_; }
    const Glyph& glyph(unsigned char c) const override
    {
        // A glyph is written once, before it is marked loaded: readers that
        // find the mark see it whole.
        if (loaded_[c].load(std::memory_order_acquire))
            return glyphs_[c];
        std::lock_guard lock(ft_mutex());
        Glyph& g = glyphs_[c];
        if (loaded_[c].load(std::memory_order_relaxed))
            return g;
        load(c, g);
        loaded_[c].store(true, std::memory_order_release);
        return g;
    }

private:
    // Renders glyph c at this face's size into g (under ft_mutex()).
    void load(unsigned char c, Glyph& g) const
    {
        FT_Face face = file_.get();
        FT_Activate_Size(size_);
        FT_UInt index = FT_Get_Char_Index(face, cp1252_to_unicode(c));
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return;
        FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = -slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.mask.assign(static_cast<std::size_t>(g.width * g.height), 0);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] >= 128;
                g.mask[static_cast<std::size_t>(y * g.width + x)] = on ? 1 : 0;
            }
        }
        find_glyph_runs(g);
    }

    FaceFile file_;
    FT_Size size_;
    std::string name_;
    FontMetrics m_;
    mutable std::array<Glyph, 256> glyphs_{};
    mutable std::array<std::atomic<bool>, 256> loaded_{};
};

// What a face's glyphs and metrics are made from: the face asked for, its
// pitch and family, weight, slant and cell. The angle, underline and
// strike-out are laid on the glyphs afterwards, so texts at every angle
// share one face and its glyphs.
LOGFONTA face_logfont(const LOGFONTA& lf)
{
    LOGFONTA out{};
    out.lfHeight = lf.lfHeight;
    out.lfWidth = lf.lfWidth;
    out.lfWeight = lf.lfWeight;
    out.lfItalic = lf.lfItalic;
    out.lfPitchAndFamily = lf.lfPitchAndFamily;
    std::memcpy(out.lfFaceName, lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    return out;
}

class FreeTypeEngine : public FontEngine {
    mutable FaceCache cache_;
    // The face files opened, by file and index (under ft_mutex()).
    mutable std::map<std::pair<std::string, int>, FaceFile> files_;

    FaceFile face_file(const Match& m) const
    {
        std::lock_guard lock(ft_mutex());
        const auto key = std::make_pair(m.file, m.index);
        if (auto it = files_.find(key); it != files_.end())
            return it->second;
        FT_Face face = nullptr;
        if (!library() || FT_New_Face(library(), m.file.c_str(), m.index, &face) != 0)
            return nullptr;
        // Closed when the engine and the last face made of it let it go.
        FaceFile file(face, [](FT_Face f) {
            std::lock_guard done(ft_mutex());
            FT_Done_Face(f);
        });
        files_.emplace(key, file);
        return file;
    }

public:
    std::shared_ptr<const FontFace> open(const LOGFONTA& lf) const override
    {
        return cache_.open(face_logfont(lf), [this](const LOGFONTA& l) { return open_uncached(l); });
    }
    std::shared_ptr<const FontFace> open_uncached(const LOGFONTA& lf) const
    {
        auto m = match(lf);
        FaceFile file = m ? face_file(*m) : nullptr;
        FT_Size size = nullptr;
        if (file) {
            std::lock_guard lock(ft_mutex());
            if (FT_New_Size(file.get(), &size) != 0)
                size = nullptr;
        }
        if (!size)
            return make_builtin_engine()->open(lf);  // no usable face: still draw something exact
        return std::make_shared<FreeTypeFace>(std::move(file), size, *m, lf);
    }
    std::vector<FontFamily> families() const override
    {
        std::vector<FontFamily> out;
        if (!FcInit())
            return out;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_LANG, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        std::map<std::string, std::size_t> seen;  // name -> index in out
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
                    continue;
                std::string name = reinterpret_cast<const char*>(family);
                if (name.size() >= LF_FACESIZE)
                    continue;
                // A family is Western when any of its styles covers English.
                FcLangSet* langs = nullptr;
                bool western = FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) == FcResultMatch && langs &&
                               FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("en")) != FcLangDifferentLang;
                if (auto it = seen.find(name); it != seen.end()) {
                    out[it->second].western = out[it->second].western || western;
                    continue;
                }
                int spacing = 0;
                bool mono = FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch &&
                            spacing == FC_MONO;
                seen.emplace(name, out.size());
                out.push_back({name, mono, mono ? FF_MODERN : FF_SWISS, western});
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return out;
    }
    const char* name() const override { return "freetype"; }
};

}  // namespace

std::optional<FontSource> font_source(const LOGFONTA& lf)
{
    // Printing asks for the same few fonts on every line: keep the answers.
    static std::mutex cache_mutex;
    static std::map<std::string, std::optional<FontSource>> cache;
    LOGFONTA key_lf = lf;
    key_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    std::string key(reinterpret_cast<const char*>(&key_lf), sizeof key_lf);
    {
        std::lock_guard lock(cache_mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    std::optional<FontSource> out;
    if (auto m = match(lf)) {
        std::lock_guard lock(ft_mutex());
        FT_Face face = nullptr;
        if (library() && FT_New_Face(library(), m->file.c_str(), m->index, &face) == 0) {
            FaceSize z = face_size(face, lf);
            // The sizes FreeType renders the screen's glyphs at (26.6 fixed point).
            out = FontSource{m->file, m->index, std::lround(z.em * 64) / 64.0, std::lround(z.x_em * 64) / 64.0};
            FT_Done_Face(face);
        }
    }
    std::lock_guard lock(cache_mutex);
    if (cache.size() > 256)
        cache.clear();
    cache[key] = out;
    return out;
}

bool freetype_available()
{
    static const bool available = [] {
        if (!library())
            return false;
        LOGFONTA lf{};
        auto m = match(lf);
        if (!m)
            return false;
        FT_Face face = nullptr;
        if (FT_New_Face(library(), m->file.c_str(), m->index, &face) != 0)
            return false;
        FT_Done_Face(face);
        return true;
    }();
    return available;
}

std::unique_ptr<FontEngine> make_freetype_engine()
{
    if (!freetype_available())
        return nullptr;
    return std::make_unique<FreeTypeEngine>();
}

}  // namespace gdi
