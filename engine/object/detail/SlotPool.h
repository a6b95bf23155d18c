#pragma once
// Values in numbered slots, named by Handle<Tag>. Slot 0 is made with the pool and never handed
// out, so a zero handle never resolves. Freeing a slot bumps its generation and puts it on a free
// list; the most recently freed slot is reused first.
#include "engine/object/Handle.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine::detail {

/// The default generations: each slot counts its own, from 1, and skips 0 when it wraps.
struct SlotGenerations {
    static uint32_t First() { return 1; }
    static uint32_t Bump(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }
    /// The generation a slot takes when it is handed out again.
    static uint32_t OnAllocate(uint32_t stored) { return stored; }
};

template <class T, class Tag, class Generations = SlotGenerations,
          template <class...> class Store = std::vector>
class SlotPool {
public:
    using Id = Handle<Tag>;

    SlotPool() { slots_.emplace_back(); }

    /// A live slot holding a default-made value.
    Id Allocate() {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back().generation = Generations::First();
        }
        Slot& s = slots_[index];
        s.value = T{};
        s.generation = Generations::OnAllocate(s.generation);
        s.live = true;
        ++live_;
        return Id{index, s.generation};
    }

    /// Frees the slot of a live handle (a stale or null one is ignored); the value stays as it is
    /// until the slot is handed out again.
    void Free(Id id) {
        if (Get(id) == nullptr) {
            return;
        }
        Slot& s = slots_[id.index];
        s.live = false;
        s.generation = Generations::Bump(s.generation);
        free_.push_back(id.index);
        --live_;
    }

    /// The value of a live handle; null for a null, stale or out-of-range one.
    T* Get(Id id) {
        if (id.index == 0 || id.index >= slots_.size()) {
            return nullptr;
        }
        Slot& s = slots_[id.index];
        return s.live && s.generation == id.generation ? &s.value : nullptr;
    }
    const T* Get(Id id) const { return const_cast<SlotPool*>(this)->Get(id); }

    // By index, for owners that keep slot numbers where nothing stale can reach them.
    /// The value in slot `index` if it is handed out; null for 0, a free slot or out of range.
    T* LiveAt(uint32_t index) {
        if (index == 0 || index >= slots_.size()) {
            return nullptr;
        }
        Slot& s = slots_[index];
        return s.live ? &s.value : nullptr;
    }
    const T* LiveAt(uint32_t index) const { return const_cast<SlotPool*>(this)->LiveAt(index); }
    /// The value in slot `index`, live or not; `index` must be below slotCount().
    T& At(uint32_t index) { return slots_[index].value; }
    const T& At(uint32_t index) const { return slots_[index].value; }
    /// The handle of live slot `index`.
    Id IdAt(uint32_t index) const { return Id{index, slots_[index].generation}; }

    /// Calls `fn(id, value)` for every live slot, in slot order.
    template <class Fn>
    void ForEach(Fn&& fn) {
        for (uint32_t i = 1; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (s.live) {
                fn(Id{i, s.generation}, s.value);
            }
        }
    }
    template <class Fn>
    void ForEach(Fn&& fn) const {
        for (uint32_t i = 1; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            if (s.live) {
                fn(Id{i, s.generation}, s.value);
            }
        }
    }

    /// Room for `n` values without growing (slot 0 not counted), where the store can reserve.
    void Reserve(size_t n) {
        if constexpr (requires { slots_.reserve(n); }) {
            slots_.reserve(n + 1);
        }
        free_.reserve(n);
    }
    /// Whether the next Allocate makes a slot (none is free).
    bool Full() const { return free_.empty(); }

    size_t liveCount() const { return live_; }
    /// Slots made so far, slot 0 included.
    size_t slotCount() const { return slots_.size(); }
    /// Slots the store holds before it grows (for a store that reserves).
    size_t slotCapacity() const { return slots_.capacity(); }

private:
    struct Slot {
        T value{};
        uint32_t generation = 0;
        bool live = false;
    };
    Store<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

} // namespace engine::detail
