#pragma once
// A growing array whose elements never move, kept in blocks of `kBlock` elements. A std::deque of
// the World's object records (a few hundred bytes each) gave every record a heap block of its own
// (libstdc++ puts one element in a node that large): a block header per object, and a map of
// nodes that grew by doubling.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine::detail {

template <class T, size_t kBlock = 256>
class StableArray {
public:
    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const T& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    T& back() { return (*this)[size_ - 1]; }

    /// A default-made element at the end.
    T& emplace_back() {
        if (size_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<T[]>(kBlock));
        }
        return (*this)[size_++];
    }

    template <class Array, class Value>
    class Iterator {
    public:
        Iterator(Array* a, size_t i) : a_(a), i_(i) {}
        Value& operator*() const { return (*a_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

    private:
        Array* a_;
        size_t i_;
    };
    auto begin() { return Iterator<StableArray, T>(this, 0); }
    auto end() { return Iterator<StableArray, T>(this, size_); }
    auto begin() const { return Iterator<const StableArray, const T>(this, 0); }
    auto end() const { return Iterator<const StableArray, const T>(this, size_); }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

} // namespace engine::detail
