/*
 * Resizes, positions and reads a byte buffer, clamping lengths and positions into range instead of
 * failing.
 */
#include "net/codec/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace NetDriver {

MemoryStream::MemoryStream(int capacity) { data_.reserve(static_cast<std::size_t>(std::max(capacity, 0))); }

void MemoryStream::SetLength(int length) {
    data_.resize(static_cast<std::size_t>(std::max(length, 0)), '\0');
    position_ = std::min(position_, Length());
}

void MemoryStream::SetPosition(int position) { position_ = std::clamp(position, 0, Length()); }

int MemoryStream::Read(std::uint8_t* out, int count) {
    // With 10 bytes and position 8, a request for 5 copies 2; a negative count copies none.
    const int n = std::clamp(count, 0, Length() - position_);
    if (n > 0) std::memcpy(out, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

}  // namespace NetDriver
