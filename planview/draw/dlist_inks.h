#pragma once
// The texts' inks a replay keeps, by key (a font or an alignment, then the
// text): one flat table open by hash over a power of two, the keys' bytes
// one after the other in one room and each key's hash worked out once by
// the caller. A replay of tens of thousands of texts looks each one up: a
// look-up reads slots of 16 bytes and, where the hash is the same, its
// key's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/textink.h"

namespace dlist {

class INK_TABLE {
public:
    using INK = std::shared_ptr<const gdi::TextInk>;

    // The ink kept for the key `prefix` then `text` (whose hash is `hash`),
    // a null one added for it where there is none yet. Every ink the table
    // is given stays alive until it is cleared.
    INK& find_or_add(std::uint64_t hash, std::string_view prefix, std::string_view text);
    // Where a key of this hash is looked for from (to be brought to the
    // cache ahead of the look-up); null while no key is kept.
    const void* first_slot(std::uint64_t hash) const
    {
        return slots_.empty() ? nullptr : &slots_[hash & (slots_.size() - 1)];
    }
    // Room for `n` keys of `key_bytes` bytes in all without the slots being
    // laid out again or the keys, inks and hashes moved.
    void reserve(std::size_t n, std::size_t key_bytes = 0);
    void clear();
    std::size_t size() const { return inks_.size(); }

private:
    // A key's slot: its hash's high half, where its bytes lie in keys_, and
    // its ink's place in inks_ (+ 1; 0: a free slot).
    struct SLOT {
        std::uint32_t hash = 0;
        std::uint32_t key_at = 0, key_size = 0;
        std::uint32_t ink = 0;
    };
    void grow(std::size_t slots);
    // Every key and its ink let go.
    void forget_keys();
    std::vector<SLOT> slots_;
    std::vector<char> keys_;
    std::vector<INK> inks_;
    // The inks of a table emptied because its room outgrew what 32 bits
    // tell: kept until it is cleared, for those who hold them.
    std::vector<INK> retired_;
    // The keys' full hashes by ink, for laying them out again.
    std::vector<std::uint64_t> hashes_;
};

}  // namespace dlist
