#pragma once
// A node's children in child order, in one word of the record: nothing, the one child's id, or a
// pointer to a heap block that holds the count, the room and the ids.
#include "engine/object/Ids.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <type_traits>

namespace engine::detail {

class ChildList {
public:
    /// Live ids carry this bit in their generation (see World): a list of one child keeps the id
    /// itself where the block pointer would be, and a user-space pointer never has the top bit.
    static constexpr uint32_t kGenerationMark = 0x80000000u;

    ChildList() = default;
    ChildList(ChildList&& other) noexcept { TakeFrom(other); }
    ChildList& operator=(ChildList&& other) noexcept {
        if (this != &other) {
            FreeBlock();
            TakeFrom(other);
        }
        return *this;
    }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { FreeBlock(); }

    size_t size() const { return IsSingle() ? 1 : word_.block != nullptr ? word_.block->size : 0; }
    bool empty() const { return size() == 0; }
    const ObjectId* begin() const {
        return IsSingle() ? &word_.single : word_.block != nullptr ? word_.block->ids() : nullptr;
    }
    const ObjectId* end() const { return begin() + size(); }
    auto rbegin() const { return std::reverse_iterator<const ObjectId*>(end()); }
    auto rend() const { return std::reverse_iterator<const ObjectId*>(begin()); }
    const ObjectId& operator[](size_t i) const { return begin()[i]; }
    std::span<const ObjectId> span() const { return {begin(), size()}; }

    void reserve(size_t n) {
        if (n > 1 && n > capacity()) {
            Grow(static_cast<uint32_t>(n));
        }
    }
    /// Appends a live id.
    void push_back(ObjectId id) {
        if (!IsSingle() && word_.block == nullptr && (id.generation & kGenerationMark) != 0) {
            word_.single = id;
            return;
        }
        if (size() == capacity()) {
            Grow(capacity() < 2 ? 2 : capacity() * 2);
        }
        word_.block->ids()[word_.block->size++] = id;
    }
    /// Removes every entry equal to `id`, keeping the order of the others.
    void erase(ObjectId id) {
        if (IsSingle()) {
            if (word_.single == id) {
                SetBlock(nullptr);
            }
        } else if (word_.block != nullptr) {
            ObjectId* first = word_.block->ids();
            word_.block->size =
                static_cast<uint32_t>(std::remove(first, first + word_.block->size, id) - first);
        }
    }

private:
    // The ids follow the block header, `capacity` of them.
    struct Block {
        uint32_t size;
        uint32_t capacity;
        ObjectId* ids() { return reinterpret_cast<ObjectId*>(this + 1); }
    };
    static_assert(std::is_trivially_copyable_v<ObjectId> && sizeof(ObjectId) == sizeof(uint64_t) &&
                  sizeof(Block*) <= sizeof(ObjectId));

    bool IsSingle() const {
        uint64_t word;
        std::memcpy(&word, &word_, sizeof word);
        return (word >> 63) != 0;
    }
    uint32_t capacity() const { return IsSingle() ? 1 : word_.block != nullptr ? word_.block->capacity : 0; }
    void TakeFrom(ChildList& other) {
        if (other.IsSingle()) {
            word_.single = other.word_.single;
        } else {
            SetBlock(other.word_.block);
        }
        other.SetBlock(nullptr);
    }
    /// Where pointers are narrower than ids (wasm32) the rest of the word is zero, so the mark bit
    /// reads clear.
    void SetBlock(Block* block) {
        std::memset(static_cast<void*>(&word_), 0, sizeof word_);
        word_.block = block;
    }
    void FreeBlock() {
        if (!IsSingle()) {
            ::operator delete(word_.block);
        }
    }
    void Grow(uint32_t n) {
        auto* fresh = static_cast<Block*>(::operator new(sizeof(Block) + sizeof(ObjectId) * size_t(n)));
        fresh->size = static_cast<uint32_t>(size());
        fresh->capacity = n;
        if (fresh->size > 0) {
            std::memcpy(fresh->ids(), begin(), sizeof(ObjectId) * fresh->size);
        }
        FreeBlock();
        SetBlock(fresh);
    }

    union Word {
        Word() {
            std::memset(static_cast<void*>(this), 0, sizeof *this);
            block = nullptr;
        }
        Block* block;
        ObjectId single;
    } word_;
};

} // namespace engine::detail
