#pragma once
// A read-only stream over memory it does not own (a received frame in the transport's buffer).
// Reset points it at a new range without copying or allocating.
#include <cstdint>

namespace NetDriver {

class NativeMemoryStream {
public:
    NativeMemoryStream() = default;  // closed, over nothing
    NativeMemoryStream(const NativeMemoryStream&) = delete;
    NativeMemoryStream& operator=(const NativeMemoryStream&) = delete;

    // Start address `pointer`, length and capacity `length`, position 0, open.
    void Reset(const std::uint8_t* pointer, std::int64_t length);
    void Close();

    bool IsOpen() const { return open_; }
    const std::uint8_t* Data() const { return data_; }
    std::int64_t Length() const { return length_; }
    std::int64_t Capacity() const { return length_; }
    std::int64_t Position() const { return position_; }
    // Clamped to [0, Length].
    void SetPosition(std::int64_t position);

private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    bool open_ = false;
};

}  // namespace NetDriver
