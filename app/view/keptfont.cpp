/*
 * Finds a font by comparing the bytes of its logical font: first in a short list of the latest
 * hits, then in the hash map, and creates it only when both miss. Reaching the limit deletes the
 * whole set, which empties the list and raises the generation along with the map, so the three
 * stay in step.
 */
#include "app/view/keptfont.h"

#include <algorithm>
#include <cstring>

namespace {

// A logical font's 60 bytes as seven 8-byte words and a 4-byte tail.
struct LOGFONT_WORDS {
    std::uint64_t w[7];
    std::uint32_t tail;
    explicit LOGFONT_WORDS(const LOGFONTA& lf)
    {
        static_assert(sizeof w + sizeof tail == sizeof(LOGFONTA));
        std::memcpy(w, &lf, sizeof w);
        std::memcpy(&tail, reinterpret_cast<const char*>(&lf) + sizeof w, sizeof tail);
    }
};

// Bytes after the face name's terminator count too: equal names with different leftovers there are
// two fonts.
bool same_logfont(const LOGFONTA& a, const LOGFONTA& b)
{
    const LOGFONT_WORDS x(a), y(b);
    std::uint64_t differ = x.tail ^ y.tail;
    for (int i = 0; i < 7; ++i)
        differ |= x.w[i] ^ y.w[i];
    return differ == 0;
}

}  // namespace

bool KEPT_FONTS::KEY::operator==(const KEY& other) const { return same_logfont(lf, other.lf); }

std::size_t KEPT_FONTS::KEY_HASH::operator()(const KEY& key) const noexcept
{
    const LOGFONT_WORDS x(key.lf);
    std::uint64_t h = x.tail;
    for (std::uint64_t word : x.w)
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

KEPT_FONTS::KEPT_FONTS(std::size_t limit) : limit_(limit)
{
    // The drawing layer's objects are set up before this set: a set that
    // lives to the program's end deletes its fonts while they still exist.
    GetStockObject(SYSTEM_FONT);
}

HFONT KEPT_FONTS::font(const LOGFONTA& lf)
{
    // Entries fill from the front, so the first null ends the search. A hit at index 2 turns A B C
    // D into C A B D.
    for (std::size_t i = 0; i < recent_.size() && recent_[i]; ++i) {
        const MAP::value_type* kept = recent_[i];
        if (same_logfont(kept->first.lf, lf)) {
            std::copy_backward(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(i),
                               recent_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            recent_[0] = kept;
            return kept->second;
        }
    }
    const KEY key{lf};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        if (fonts_.size() >= limit_)
            forget();
        HFONT made = CreateFontIndirectA(&lf);
        if (!made)
            return nullptr;
        it = fonts_.emplace(key, made).first;
    }
    std::copy_backward(recent_.begin(), recent_.end() - 1, recent_.end());
    // Map elements keep their address when the table grows, so this pointer holds until forget
    // clears the map.
    recent_[0] = &*it;
    return it->second;
}

void KEPT_FONTS::forget()
{
    for (const auto& [key, font] : fonts_)
        DeleteObject(font);
    fonts_.clear();
    recent_.fill(nullptr);
    ++generation_;
}
