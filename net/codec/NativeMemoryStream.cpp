/*
 * Points the stream at a caller's buffer; null or a negative length gives an open, empty range,
 * and Close leaves range and position as they were.
 */
#include "net/codec/NativeMemoryStream.h"

namespace NetDriver {

void NativeMemoryStream::Reset(const std::uint8_t* pointer, std::int64_t length) {
    data_ = pointer;
    length_ = (pointer == nullptr || length < 0) ? 0 : length;
    position_ = 0;
    open_ = true;
}

void NativeMemoryStream::Close() { open_ = false; }

void NativeMemoryStream::SetPosition(std::int64_t position) {
    position_ = position < 0 ? 0 : (position > length_ ? length_ : position);
}

}  // namespace NetDriver
