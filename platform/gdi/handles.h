#pragma once
// A table of GDI handles: every drawing call looks its DC and its pen,
// brush or font up by handle, so a lookup is an index into a chunk, not a
// hash. Handles are handed out in order (base + step, base + 2 step ...) and
// never reused; a chunk whose handles have all been deleted is freed, so a
// program that makes and deletes objects all day keeps one pointer per
// chunk of handles it ever made.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

// Holder: a smart pointer (std::shared_ptr<T> or std::unique_ptr<T>).
template <class Holder>
class HandleTable {
public:
    static constexpr std::uintptr_t kStep = 0x10;

    explicit HandleTable(std::uintptr_t base) : base_(base) {}

    // Registers an item; returns its handle.
    std::uintptr_t add(Holder item)
    {
        const std::uintptr_t index = next_++;
        const std::size_t c = static_cast<std::size_t>(index >> kChunkBits);
        if (c >= chunks_.size())
            chunks_.resize(c + 1);
        if (!chunks_[c])
            chunks_[c] = std::make_unique<Chunk>();
        Chunk& chunk = *chunks_[c];
        chunk.items[index & kChunkMask] = std::move(item);
        ++chunk.live;
        return base_ + (index + 1) * kStep;
    }

    // The slot of a live handle, or null.
    Holder* slot(const void* handle)
    {
        std::uintptr_t index = 0;
        if (!index_of(handle, index))
            return nullptr;
        Chunk* chunk = chunks_[static_cast<std::size_t>(index >> kChunkBits)].get();
        if (!chunk)
            return nullptr;
        Holder& item = chunk->items[index & kChunkMask];
        return item ? &item : nullptr;
    }

    auto* find(const void* handle)
    {
        Holder* s = slot(handle);
        return s ? s->get() : nullptr;
    }

    void erase(const void* handle)
    {
        std::uintptr_t index = 0;
        if (!index_of(handle, index))
            return;
        const std::size_t c = static_cast<std::size_t>(index >> kChunkBits);
        Chunk* chunk = chunks_[c].get();
        if (!chunk || !chunk->items[index & kChunkMask])
            return;
        // Taken out first: the item's destructor may use the table.
        Holder gone = std::move(chunk->items[index & kChunkMask]);
        chunk->items[index & kChunkMask] = nullptr;
        // A chunk no more handles will go to, all of them deleted: freed.
        if (--chunk->live == 0 && c < static_cast<std::size_t>(next_ >> kChunkBits))
            chunks_[c].reset();
    }

    // Calls f(handle, item) for every live item.
    template <class F>
    void each(F&& f) const
    {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            if (!chunks_[c])
                continue;
            for (std::size_t i = 0; i < kChunkSize; ++i)
                if (const Holder& item = chunks_[c]->items[i])
                    f(base_ + ((c << kChunkBits) + i + 1) * kStep, item);
        }
    }

private:
    static constexpr unsigned kChunkBits = 10;
    static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
    static constexpr std::uintptr_t kChunkMask = kChunkSize - 1;

    struct Chunk {
        std::array<Holder, kChunkSize> items{};
        std::size_t live = 0;
    };

    bool index_of(const void* handle, std::uintptr_t& index) const
    {
        const auto h = reinterpret_cast<std::uintptr_t>(handle);
        if (h <= base_ || (h - base_) % kStep != 0)
            return false;
        index = (h - base_) / kStep - 1;
        return index < next_;
    }

    std::uintptr_t base_;
    std::uintptr_t next_ = 0;
    std::vector<std::unique_ptr<Chunk>> chunks_;
};

}  // namespace gdi
