#pragma once
// Fonts made once and kept for the next drawing, found by their logical
// font: a plan writes thousands of texts in a few sizes and angles. The
// users never leave a kept font selected in a context, so the whole set can
// be deleted when it is full or dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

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
    std::size_t size() const { return kept_.size(); }
    // Whether making one more would delete them all.
    bool full() const { return kept_.size() >= limit_; }
    // Grows whenever the kept fonts are deleted: a font found while this
    // stays the same is still alive.
    std::uint64_t generation() const { return generation_; }

private:
    struct KEPT {
        LOGFONTA lf;
        HFONT font;
    };
    std::vector<KEPT> kept_;
    // Open addressing over a power of two: 0 free, else a place in kept_ + 1.
    std::vector<std::uint32_t> slots_;
    int shift_ = 64;  // 64 - log2 of the slots
    std::size_t limit_;
    std::size_t last_ = 0;  // the font found last: its place in kept_ + 1, 0 none
    std::uint64_t generation_ = 1;
};
