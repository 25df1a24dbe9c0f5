// The table of the texts' inks a replay keeps: every key finds the ink it
// was given and no other, whatever hashes the keys share, while the table
// grows, and none after it is emptied.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "planview/draw/dlist_inks.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/textink.h"

namespace {

TEST(DlistInkTable, EveryKeyFindsItsOwnInkWhateverHashesTheKeysShare)
{
    HDC dc = gdi_create_screen_dc();
    // Keys alike but for a byte, a longer key starting with a shorter one,
    // and keys of the same bytes split between prefix and text otherwise.
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 0; i < 300; ++i) {
        keys.emplace_back(std::string("\x01\x02\x03\x04", 4), "12'6\" " + std::to_string(i));
        keys.emplace_back(std::string("\x01\x02\x03\x05", 4), "12'6\" " + std::to_string(i));
        keys.emplace_back(std::string("\x01\x02\x03\x04", 4), "12'6\" " + std::to_string(i) + " ");
    }
    struct Hashes {
        const char* what;
        std::uint64_t (*of)(std::size_t i);
    };
    const Hashes hashes[] = {
        {"all the same", [](std::size_t) { return std::uint64_t{42}; }},
        {"a few, the low bits the same", [](std::size_t i) { return std::uint64_t{i % 5} << 40; }},
        {"each its own", [](std::size_t i) { return std::uint64_t{i * 0x9E3779B97F4A7C15ull}; }},
    };
    for (const Hashes& h : hashes) {
        for (const bool reserved : {false, true}) {
            dlist::INK_TABLE table;
            if (reserved)
                table.reserve(keys.size());
            std::vector<std::shared_ptr<const gdi::TextInk>> inks;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                dlist::INK_TABLE::INK& ink = table.find_or_add(h.of(i), keys[i].first, keys[i].second);
                EXPECT_FALSE(ink) << h.what << " " << i;
                ink = gdi_text_ink(dc, keys[i].second.data(), static_cast<int>(keys[i].second.size()));
                inks.push_back(ink);
                // Those before keep theirs as the table grows.
                if (i % 97 == 0) {
                    for (std::size_t j = 0; j <= i; ++j) {
                        ASSERT_EQ(table.find_or_add(h.of(j), keys[j].first, keys[j].second), inks[j])
                            << h.what << " " << i << " " << j;
                    }
                }
            }
            EXPECT_EQ(table.size(), keys.size()) << h.what;
            for (std::size_t i = 0; i < keys.size(); ++i)
                EXPECT_EQ(table.find_or_add(h.of(i), keys[i].first, keys[i].second), inks[i]) << h.what << " " << i;
            EXPECT_EQ(table.size(), keys.size()) << h.what;
            table.clear();
            EXPECT_EQ(table.size(), 0u) << h.what;
            for (std::size_t i = 0; i < keys.size(); i += 7)
                EXPECT_FALSE(table.find_or_add(h.of(i), keys[i].first, keys[i].second)) << h.what << " " << i;
        }
    }
    gdi_release_window_dc(dc);
}

}  // namespace
