#include "planview/draw/keptfont.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The style bytes and the face: five 8-byte words from byte 20 on.
std::uint64_t rest_word(const LOGFONTA& lf, std::size_t i)
{
    std::uint64_t w = 0;
    std::memcpy(&w, &lf.lfItalic + 8 * i, sizeof w);
    return w;
}

// Fonts mostly differ in their sizes or angles: those are compared first.
bool same_logfont(const LOGFONTA& a, const LOGFONTA& b)
{
    static_assert(offsetof(LOGFONTA, lfItalic) == 20 && sizeof(LOGFONTA) == 60);
    if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
        a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight)
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (rest_word(a, i) != rest_word(b, i))
            return false;
    return true;
}

// Sizes, angles and weight (fonts that differ in their style or face alone
// share a hash), spread over the high bits.
std::uint64_t logfont_hash(const LOGFONTA& lf)
{
    auto u = [](LONG v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    std::uint64_t h = (u(lf.lfHeight) | u(lf.lfWidth) << 32) * 0x9E3779B97F4A7C15ull ^
                      (u(lf.lfEscapement) | u(lf.lfOrientation) << 32) * 0xC2B2AE3D27D4EB4Full ^
                      u(lf.lfWeight) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    return h * 0x9E3779B97F4A7C15ull;
}

}  // namespace

KEPT_FONTS::KEPT_FONTS(std::size_t limit) : limit_(limit)
{
    // The drawing layer's objects are set up before this set: a set that
    // lives to the program's end deletes its fonts while they still exist.
    GetStockObject(SYSTEM_FONT);
    std::size_t slots = 2;
    for (shift_ = 63; slots < 2 * limit_; slots *= 2)
        --shift_;
    slots_.assign(slots, 0);
    kept_.reserve(limit_);
}

HFONT KEPT_FONTS::font(const LOGFONTA& lf)
{
    // Texts in a row mostly share their font.
    if (last_ && same_logfont(kept_[last_ - 1].lf, lf))
        return kept_[last_ - 1].font;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(logfont_hash(lf) >> shift_);
    for (; slots_[i]; i = (i + 1) & mask) {
        const KEPT& k = kept_[slots_[i] - 1];
        if (same_logfont(k.lf, lf)) {
            last_ = slots_[i];
            return k.font;
        }
    }
    if (kept_.size() >= limit_) {
        forget();
        i = static_cast<std::size_t>(logfont_hash(lf) >> shift_);
    }
    HFONT made = CreateFontIndirectA(&lf);
    if (!made)
        return nullptr;
    kept_.push_back(KEPT{lf, made});
    slots_[i] = static_cast<std::uint32_t>(kept_.size());
    last_ = kept_.size();
    return made;
}

void KEPT_FONTS::forget()
{
    for (const KEPT& k : kept_)
        DeleteObject(k.font);
    kept_.clear();
    std::fill(slots_.begin(), slots_.end(), 0u);
    last_ = 0;
    ++generation_;
}
