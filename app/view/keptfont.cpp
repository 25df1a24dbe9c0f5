#include "app/view/keptfont.h"

#include <cstring>
#include <string_view>

bool KEPT_FONTS::KEY::operator==(const KEY& other) const { return std::memcmp(&lf, &other.lf, sizeof lf) == 0; }

std::size_t KEPT_FONTS::KEY_HASH::operator()(const KEY& key) const noexcept
{
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&key.lf), sizeof key.lf));
}

KEPT_FONTS::KEPT_FONTS(std::size_t limit) : limit_(limit)
{
    // The drawing layer's objects are set up before this set: a set that
    // lives to the program's end deletes its fonts while they still exist.
    GetStockObject(SYSTEM_FONT);
}

HFONT KEPT_FONTS::font(const LOGFONTA& lf)
{
    // Texts in a row mostly share their font.
    if (last_ && std::memcmp(&last_->first.lf, &lf, sizeof lf) == 0)
        return last_->second;
    const KEY key{lf};
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        last_ = &*it;
        return it->second;
    }
    if (fonts_.size() >= limit_)
        forget();
    HFONT made = CreateFontIndirectA(&lf);
    if (made)
        last_ = &*fonts_.emplace(key, made).first;
    return made;
}

void KEPT_FONTS::forget()
{
    for (const auto& [key, font] : fonts_)
        DeleteObject(font);
    fonts_.clear();
    last_ = nullptr;
    ++generation_;
}
