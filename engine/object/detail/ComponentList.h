#pragma once
// The components of one object, in the order they were added. Most objects carry one to three
// components: those live inside the object record; a fourth moves them all to a heap block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace engine {
class Component;

namespace detail {

class ComponentList {
public:
    using Ptr = std::unique_ptr<Component>;
    static constexpr uint32_t kInline = 3;

    ComponentList() {}
    ComponentList(ComponentList&& other) noexcept { TakeFrom(other); }
    ComponentList& operator=(ComponentList&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() { Release(); }

    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t capacity() const { return capacity_; }
    /// Whether the components sit in the object record itself.
    bool isInline() const { return capacity_ == kInline; }

    Ptr* begin() { return data(); }
    Ptr* end() { return data() + size_; }
    const Ptr* begin() const { return data(); }
    const Ptr* end() const { return data() + size_; }
    Ptr& operator[](size_t i) { return data()[i]; }
    const Ptr& operator[](size_t i) const { return data()[i]; }
    Ptr& back() { return data()[size_ - 1]; }

    void reserve(uint32_t n) {
        if (n > capacity_) {
            Grow(n);
        }
    }

    void push_back(Ptr c) {
        if (size_ == capacity_) {
            Grow(capacity_ * 2);
        }
        new (data() + size_) Ptr(std::move(c));
        ++size_;
    }

    /// Removes one element, keeping the order of the others.
    Ptr* erase(Ptr* at) {
        Ptr* last = end() - 1;
        for (Ptr* p = at; p != last; ++p) {
            *p = std::move(p[1]);
        }
        last->~Ptr();
        --size_;
        return at;
    }

    /// Destroys the components (from the first) and goes back to the inline room.
    void clear() {
        Release();
        size_ = 0;
        capacity_ = kInline;
    }

private:
    Ptr* data() { return capacity_ == kInline ? reinterpret_cast<Ptr*>(inline_) : heap_; }
    const Ptr* data() const { return capacity_ == kInline ? reinterpret_cast<const Ptr*>(inline_) : heap_; }

    void Grow(uint32_t n) {
        Ptr* fresh = static_cast<Ptr*>(::operator new(sizeof(Ptr) * n));
        Ptr* old = data();
        for (uint32_t i = 0; i < size_; ++i) {
            new (fresh + i) Ptr(std::move(old[i]));
            old[i].~Ptr();
        }
        if (!isInline()) {
            ::operator delete(heap_);
        }
        heap_ = fresh;
        capacity_ = n;
    }

    // Destroys every element and frees the heap block; leaves size_ and capacity_ stale.
    void Release() {
        // Move the elements out first: a component's destructor may look at this list.
        const uint32_t n = size_;
        const bool onHeap = !isInline();
        Ptr* p = data();
        size_ = 0;
        for (uint32_t i = 0; i < n; ++i) {
            Ptr dead = std::move(p[i]);
            p[i].~Ptr();
        }
        if (onHeap) {
            ::operator delete(p);
            capacity_ = kInline;
        }
    }

    void TakeFrom(ComponentList& other) {
        if (other.isInline()) {
            for (uint32_t i = 0; i < other.size_; ++i) {
                Ptr* from = reinterpret_cast<Ptr*>(other.inline_) + i;
                new (reinterpret_cast<Ptr*>(inline_) + i) Ptr(std::move(*from));
                from->~Ptr();
            }
            capacity_ = kInline;
        } else {
            heap_ = other.heap_;
            capacity_ = other.capacity_;
        }
        size_ = other.size_;
        other.size_ = 0;
        other.capacity_ = kInline;
    }

    union {
        alignas(Ptr) unsigned char inline_[sizeof(Ptr) * kInline];
        Ptr* heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};

} // namespace detail
} // namespace engine
