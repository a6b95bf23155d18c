#pragma once
// A node's children in child order: one pointer in the node, to a heap block that holds the
// count, the room and the ids (no block while there are none; most nodes have none).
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
    ChildList() = default;
    ChildList(ChildList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ChildList& operator=(ChildList&& other) noexcept {
        if (this != &other) {
            ::operator delete(block_);
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { ::operator delete(block_); }

    size_t size() const { return block_ != nullptr ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    const ObjectId* begin() const { return block_ != nullptr ? block_->ids() : nullptr; }
    const ObjectId* end() const { return begin() + size(); }
    auto rbegin() const { return std::reverse_iterator<const ObjectId*>(end()); }
    auto rend() const { return std::reverse_iterator<const ObjectId*>(begin()); }
    const ObjectId& operator[](size_t i) const { return block_->ids()[i]; }
    std::span<const ObjectId> span() const { return {begin(), size()}; }

    void reserve(size_t n) {
        if (n > capacity()) {
            Grow(static_cast<uint32_t>(n));
        }
    }
    void push_back(ObjectId id) {
        if (size() == capacity()) {
            Grow(capacity() == 0 ? 1 : capacity() * 2);
        }
        block_->ids()[block_->size++] = id;
    }
    /// Removes every entry equal to `id`, keeping the order of the others.
    void erase(ObjectId id) {
        if (block_ != nullptr) {
            ObjectId* first = block_->ids();
            block_->size = static_cast<uint32_t>(std::remove(first, first + block_->size, id) - first);
        }
    }

private:
    // The ids follow the block header, `capacity` of them.
    struct Block {
        uint32_t size;
        uint32_t capacity;
        ObjectId* ids() { return reinterpret_cast<ObjectId*>(this + 1); }
    };
    static_assert(std::is_trivially_copyable_v<ObjectId>);

    uint32_t capacity() const { return block_ != nullptr ? block_->capacity : 0; }
    void Grow(uint32_t n) {
        auto* fresh = static_cast<Block*>(::operator new(sizeof(Block) + sizeof(ObjectId) * size_t(n)));
        fresh->size = static_cast<uint32_t>(size());
        fresh->capacity = n;
        if (block_ != nullptr) {
            std::memcpy(fresh->ids(), block_->ids(), sizeof(ObjectId) * block_->size);
            ::operator delete(block_);
        }
        block_ = fresh;
    }

    Block* block_ = nullptr;
};

} // namespace engine::detail
