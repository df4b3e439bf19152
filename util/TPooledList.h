#pragma once
// A compact unordered list of references whose array is reused: removal moves the last element
// into the hole, so order is not kept, and Add allocates only when the array is full. Callers
// iterate by reading `buffer[0 .. EndIndex - 1]` directly; every other position holds null (T{}).
// T is a pointer or handle type; null elements are never stored. Not locked: one thread owns it.
#include "util/Exceptions.h"

#include <utility>
#include <vector>

namespace Util {

template <class T>
class TPooledListBase {
public:
    static constexpr int kMinCapacity = 4;

    TPooledListBase() : buffer(kMinCapacity) {}
    explicit TPooledListBase(int capacity) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity", "capacity");
        buffer.resize(static_cast<std::size_t>(capacity));
    }
    virtual ~TPooledListBase() = default;

    virtual int Add(T item) = 0;
    virtual bool Contains(const T& item) const = 0;
    virtual bool Remove(const T& item) = 0;
    virtual void RemoveAt(int index) = 0;

    int size() const { return buffer.empty() ? 0 : EndIndex; }

    // Empties every position; the array stays allocated for reuse.
    void Clear() {
        for (T& slot : buffer) slot = T{};
        EndIndex = 0;
    }
    // Drops the array itself; the next Add allocates a new one.
    void Release() {
        EndIndex = 0;
        std::vector<T>().swap(buffer);
    }

    // The storage; an empty vector stands for "no buffer". Its size is the capacity.
    std::vector<T> buffer;
    // The number of elements, held in buffer[0 .. EndIndex - 1].
    int EndIndex = 0;

protected:
    // Twice the old length, at least kMinCapacity; the old positions are carried over.
    void AllocateMore() {
        const std::size_t minimum = kMinCapacity;
        const std::size_t length = buffer.size() * 2;
        buffer.resize(length < minimum ? minimum : length);
    }
};

template <class T>
class TPooledList : public TPooledListBase<T> {
public:
    using TPooledListBase<T>::TPooledListBase;

    // The item's position, or -1 for a null item (nothing is added).
    int Add(T item) override {
        if (item == T{}) return -1;
        if (static_cast<std::size_t>(this->EndIndex) >= this->buffer.size()) this->AllocateMore();
        const int index = this->EndIndex;
        this->buffer[static_cast<std::size_t>(index)] = std::move(item);
        ++this->EndIndex;
        return index;
    }

    bool Contains(const T& item) const override {
        for (int i = 0; i < this->size(); ++i)
            if (this->buffer[static_cast<std::size_t>(i)] == item) return true;
        return false;
    }

    // Removes the first element equal to the item, filling its place with the last element.
    bool Remove(const T& item) override {
        if (item == T{}) return false;
        for (int i = 0; i < this->size(); ++i) {
            if (this->buffer[static_cast<std::size_t>(i)] == item) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    // Nothing for an index outside the elements (negative ones included).
    void RemoveAt(int index) override {
        if (index < 0 || index >= this->size()) return;
        const auto last = static_cast<std::size_t>(this->EndIndex - 1);
        if (static_cast<std::size_t>(index) != last)
            this->buffer[static_cast<std::size_t>(index)] = std::move(this->buffer[last]);
        this->buffer[last] = T{};
        --this->EndIndex;
    }
};

}  // namespace Util
