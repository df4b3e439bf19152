#pragma once
// A growable first-in first-out ring with indexed access, index 0 being the oldest element.
// `_head` is the position of the newest element, `_tail` that of the oldest. A full ring doubles
// its capacity on Enqueue. "Null" is T{}. Not locked: one thread owns it.
#include "util/Exceptions.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Util {

template <class T>
class SimpleCircularBuffer {
public:
    explicit SimpleCircularBuffer(int capacity) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity", "must be positive");
        _buffer.resize(static_cast<std::size_t>(capacity));
        _head = capacity - 1;
    }

    int Count() const { return _count; }
    int Capacity() const { return static_cast<int>(_buffer.size()); }

    // Moves the elements, oldest first, into a new ring of `value` positions; the newest ones
    // that do not fit are dropped.
    void Capacity(int value) {
        if (value < 0) throw ArgumentOutOfRangeException("value", "must be positive");
        if (value == Capacity()) return;
        std::vector<T> next(static_cast<std::size_t>(value));
        int moved = 0;
        T item{};
        while (moved < value && TryDequeue(item)) next[static_cast<std::size_t>(moved++)] = std::move(item);
        _buffer = std::move(next);
        _count = moved;
        _head = moved - 1;
        _tail = 0;
    }

    void Enqueue(T item) {
        // A ring of capacity 0 would stay at 0 when doubled; it grows to 4 positions instead.
        if (_count == Capacity()) Capacity(Capacity() == 0 ? 4 : Capacity() * 2);
        _head = (_head + 1) % Capacity();
        _buffer[static_cast<std::size_t>(_head)] = std::move(item);
        ++_count;
    }

    // The oldest element, left in place; false and null when empty.
    bool TryPeek(T& item) const {
        if (_count == 0) {
            item = T{};
            return false;
        }
        item = _buffer[static_cast<std::size_t>(_tail)];
        return true;
    }

    bool TryDequeue(T& item) {
        if (_count == 0) {
            item = T{};
            return false;
        }
        T& slot = _buffer[static_cast<std::size_t>(_tail)];
        item = std::move(slot);
        slot = T{};
        _tail = (_tail + 1) % Capacity();
        --_count;
        return true;
    }

    T Dequeue() {
        T item{};
        if (!TryDequeue(item)) throw InvalidOperationException("queue exhausted");
        return item;
    }

    // The positions keep their old contents until overwritten.
    void Clear() {
        _head = Capacity() - 1;
        _tail = 0;
        _count = 0;
    }

    // The element `index` places after the oldest; null outside 0 .. Count - 1.
    T operator[](int index) const {
        if (index < 0 || index >= _count) return T{};
        return _buffer[Position(index)];
    }
    // Ignored outside 0 .. Count - 1.
    void Set(int index, T value) {
        if (index < 0 || index >= _count) return;
        _buffer[Position(index)] = std::move(value);
    }

    // Removes one element; the others keep their order.
    void RemoveAt(int index) {
        if (index < 0 || index >= _count) return;
        for (int i = index; i > 0; --i) _buffer[Position(i)] = std::move(_buffer[Position(i - 1)]);
        T dropped{};
        TryDequeue(dropped);
    }

private:
    std::size_t Position(int index) const { return static_cast<std::size_t>((_tail + index) % Capacity()); }

    std::vector<T> _buffer;
    int _head = -1;
    int _tail = 0;
    int _count = 0;
};

}  // namespace Util
