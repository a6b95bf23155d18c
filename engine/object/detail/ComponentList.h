#pragma once
// The components of one object, in the order they were added. Most objects carry one to three
// components: those live inside the object record (24 bytes on 64-bit machines, no count: a null element ends
// the list); a fourth moves them all to a heap block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace engine {
class Component;

namespace detail {

class ComponentList {
public:
    using Ptr = std::unique_ptr<Component>;
    // Three where pointers take 8 bytes; four where they take 4 (wasm32), so the spilled header fits.
    static constexpr uint32_t kInline = sizeof(void*) == 8 ? 3 : 4;

    ComponentList() { ConstructInline(); }
    ComponentList(ComponentList&& other) noexcept { TakeFrom(other); }
    ComponentList& operator=(ComponentList&& other) noexcept {
        if (this != &other) {
            clear();
            DestroyInline();
            TakeFrom(other);
        }
        return *this;
    }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() {
        clear();
        DestroyInline();
    }

    uint32_t size() const {
        if (!isInline()) {
            return spilled_.size;
        }
        const Ptr* p = InlinePtrs();
        uint32_t n = 0;
        while (n < kInline && p[n]) {
            ++n;
        }
        return n;
    }
    bool empty() const { return size() == 0; }
    /// Whether the components sit in the object record itself.
    bool isInline() const { return Marker() != kSpilledMarker; }

    Ptr* begin() { return data(); }
    Ptr* end() { return data() + size(); }
    const Ptr* begin() const { return data(); }
    const Ptr* end() const { return data() + size(); }
    Ptr& operator[](size_t i) { return data()[i]; }
    const Ptr& operator[](size_t i) const { return data()[i]; }
    Ptr& back() { return data()[size() - 1]; }

    /// Room for `n` components; up to kInline there is always room.
    void reserve(uint32_t n) {
        if (n > kInline && (isInline() || n > spilled_.capacity)) {
            Grow(n);
        }
    }

    /// Appends a component (never null).
    void push_back(Ptr c) {
        const uint32_t n = size();
        if (isInline() && n < kInline) {
            InlinePtrs()[n] = std::move(c);
            return;
        }
        if (isInline() || n == spilled_.capacity) {
            Grow(n * 2);
        }
        new (spilled_.heap + n) Ptr(std::move(c));
        ++spilled_.size;
    }

    /// Removes one element (it may have been moved from already), keeping the order of the others.
    Ptr* erase(Ptr* at) {
        if (isInline()) {
            // All kInline elements always exist; a null one ends the list.
            Ptr* last = InlinePtrs() + (kInline - 1);
            for (Ptr* p = at; p != last; ++p) {
                *p = std::move(p[1]);
            }
            last->reset();
            return at;
        }
        Ptr* last = spilled_.heap + (spilled_.size - 1);
        for (Ptr* p = at; p != last; ++p) {
            *p = std::move(p[1]);
        }
        last->~Ptr();
        --spilled_.size;
        return at;
    }

    /// Destroys the components, in order, and goes back to the inline room. A component's
    /// destructor sees the list empty already.
    void clear() {
        if (isInline()) {
            Ptr* p = InlinePtrs();
            Ptr taken[kInline];
            for (uint32_t i = 0; i < kInline; ++i) {
                taken[i] = std::move(p[i]);
            }
            for (Ptr& c : taken) {
                c.reset();
            }
            return;
        }
        Ptr* heap = spilled_.heap;
        const uint32_t n = spilled_.size;
        ConstructInline();
        for (uint32_t i = 0; i < n; ++i) {
            Ptr dead = std::move(heap[i]);
            heap[i].~Ptr();
        }
        ::operator delete(heap);
    }

private:
    // Spilled: the heap block, its use and room, and this marker where the last inline element
    // would be (no component lives at address 1).
    static constexpr uintptr_t kSpilledMarker = 1;
    struct Spilled {
        Ptr* heap;
        uint32_t size;
        uint32_t capacity;
        uintptr_t marker;
    };
    static_assert(sizeof(Spilled) == sizeof(Ptr) * kInline && sizeof(Ptr) == sizeof(uintptr_t) &&
                  offsetof(Spilled, marker) == sizeof(Ptr) * (kInline - 1));

    uintptr_t Marker() const {
        uintptr_t m;
        std::memcpy(&m, storage_ + offsetof(Spilled, marker), sizeof m);
        return m;
    }
    Ptr* InlinePtrs() { return std::launder(reinterpret_cast<Ptr*>(storage_)); }
    const Ptr* InlinePtrs() const { return std::launder(reinterpret_cast<const Ptr*>(storage_)); }
    Ptr* data() { return isInline() ? InlinePtrs() : spilled_.heap; }
    const Ptr* data() const { return isInline() ? InlinePtrs() : spilled_.heap; }

    void ConstructInline() {
        for (uint32_t i = 0; i < kInline; ++i) {
            new (storage_ + i * sizeof(Ptr)) Ptr();
        }
    }
    // Inline elements are null by then.
    void DestroyInline() {
        if (isInline()) {
            for (uint32_t i = 0; i < kInline; ++i) {
                InlinePtrs()[i].~Ptr();
            }
        }
    }

    void Grow(uint32_t n) {
        const uint32_t count = size();
        Ptr* fresh = static_cast<Ptr*>(::operator new(sizeof(Ptr) * n));
        Ptr* old = data();
        for (uint32_t i = 0; i < count; ++i) {
            new (fresh + i) Ptr(std::move(old[i]));
        }
        if (isInline()) {
            DestroyInline();
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                old[i].~Ptr();
            }
            ::operator delete(old);
        }
        Spilled s{fresh, count, n, kSpilledMarker};
        std::memcpy(storage_, &s, sizeof s);
    }

    void TakeFrom(ComponentList& other) {
        if (other.isInline()) {
            ConstructInline();
            for (uint32_t i = 0; i < kInline; ++i) {
                InlinePtrs()[i] = std::move(other.InlinePtrs()[i]);
            }
        } else {
            std::memcpy(storage_, other.storage_, sizeof storage_);
            other.ConstructInline();
        }
    }

    union {
        alignas(Ptr) unsigned char storage_[sizeof(Ptr) * kInline];
        Spilled spilled_;
    };
};

} // namespace detail
} // namespace engine
