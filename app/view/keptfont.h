#pragma once
// Fonts made once and kept for the next drawing, found by their logical
// font: a plan writes thousands of texts in a few sizes and angles. The
// users never leave a kept font selected in a context, so the whole set can
// be deleted when it is full or dropped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/gdi.h"

class KEPT_FONTS {
public:
    // At most `limit` fonts are kept: making one more first deletes them all.
    explicit KEPT_FONTS(std::size_t limit);
    ~KEPT_FONTS() { forget(); }
    KEPT_FONTS(const KEPT_FONTS&) = delete;
    KEPT_FONTS& operator=(const KEPT_FONTS&) = delete;

    // The font of a logical font, made by CreateFontIndirectA the first time
    // (null when it cannot be made; then nothing is kept).
    HFONT font(const LOGFONTA& lf);
    // Deletes the kept fonts.
    void forget();
    std::size_t size() const { return fonts_.size(); }
    // Grows whenever the kept fonts are deleted: a font found while this
    // stays the same is still alive.
    std::uint64_t generation() const { return generation_; }

private:
    // A logical font compared and hashed by its bytes.
    struct KEY {
        LOGFONTA lf;
        bool operator==(const KEY& other) const;
    };
    struct KEY_HASH {
        std::size_t operator()(const KEY& key) const noexcept;
    };
    using MAP = std::unordered_map<KEY, HFONT, KEY_HASH>;

    MAP fonts_;
    // The fonts found last, the latest first: texts in a row mostly share
    // one of a few fonts.
    std::array<const MAP::value_type*, 4> recent_{};
    std::size_t limit_;
    std::uint64_t generation_ = 1;
};
