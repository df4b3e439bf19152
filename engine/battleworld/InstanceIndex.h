#pragma once
// The listed entities of one collection by (camp list, instance id), so that a command line finds its
// entity in constant time instead of walking the camp list. Kept by the collection at every point where an
// entity enters or leaves a camp list, and by BaseEntity::SetInstanceId while the entity is listed.
//
// Several listed entities of one camp may share an id (the library never sends that, but the collection
// does not forbid it): their slot is then marked ambiguous and the collection walks the list for that id,
// as it always did, so the answer is the same as the walk's. Open addressing with linear probing and
// backward-shift deletion: no tombstones, and no allocation once the table has reached the collection's
// peak of listed entities.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class BaseEntity;

namespace detail {

class InstanceIndex {
public:
    struct Hit {
        BaseEntity* entity;  // the one listed entity with that key, or null (none, or ambiguous)
        bool ambiguous;
    };

    Hit Find(int camp, int id) const {
        if (count_ == 0) return {nullptr, false};
        const std::uint64_t key = Key(camp, id);
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.used) return {nullptr, false};
            if (slot.key == key) return {slot.ambiguous ? nullptr : slot.entity, slot.ambiguous};
        }
    }

    // `entity` entered the list of `camp` with `id`.
    void Add(BaseEntity* entity, int camp, int id) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const std::uint64_t key = Key(camp, id);
        std::size_t i = Home(key);
        for (; slots_[i].used; i = (i + 1) & mask_) {
            if (slots_[i].key != key) continue;
            if (slots_[i].entity != entity) slots_[i].ambiguous = true;
            return;
        }
        slots_[i] = {key, entity, true, false};
        ++count_;
    }

    // `entity` left the list of `camp`, where it stood with `id`. An ambiguous slot stays until a walk
    // settles it.
    void Remove(const BaseEntity* entity, int camp, int id) {
        const std::size_t i = Locate(Key(camp, id));
        if (i == kNone || slots_[i].ambiguous || slots_[i].entity != entity) return;
        Erase(i);
    }

    // A walk of the list for an ambiguous key counted `matches` listed entities with it, `last` the last one.
    void Settle(int camp, int id, int matches, BaseEntity* last) {
        const std::size_t i = Locate(Key(camp, id));
        if (i == kNone) return;
        if (matches == 0) {
            Erase(i);
        } else if (matches == 1) {
            slots_[i].entity = last;
            slots_[i].ambiguous = false;
        }
    }

    // Every list emptied; the table keeps its room.
    void Clear() {
        for (Slot& slot : slots_) slot.used = false;
        count_ = 0;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        BaseEntity* entity = nullptr;
        bool used = false;
        bool ambiguous = false;
    };
    static constexpr std::size_t kNone = ~std::size_t{0};

    static std::uint64_t Key(int camp, int id) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(camp)) << 32) | static_cast<std::uint32_t>(id);
    }
    std::size_t Home(std::uint64_t key) const {
        // Fibonacci hashing: consecutive ids spread over the table.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    std::size_t Locate(std::uint64_t key) const {
        if (count_ == 0) return kNone;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            if (!slots_[i].used) return kNone;
            if (slots_[i].key == key) return i;
        }
    }
    void Erase(std::size_t hole) {
        // Backward shift: later members of the probe run move into the hole when their home allows it.
        for (std::size_t i = (hole + 1) & mask_; slots_[i].used; i = (i + 1) & mask_) {
            const std::size_t home = Home(slots_[i].key);
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole].used = false;
        --count_;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t i = Home(slot.key);
            while (slots_[i].used) i = (i + 1) & mask_;
            slots_[i] = slot;
            ++count_;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace detail

}  // namespace Engine
