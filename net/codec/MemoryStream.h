#pragma once
// A growable in-memory write stream; its storage is kept between uses, so a steady stream of
// writes of similar size stops allocating.
#include <cstdint>
#include <string>

namespace NetDriver {

class MemoryStream {
public:
    explicit MemoryStream(int capacity);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Truncates or zero-extends; the position is clamped to the new length.
    void SetLength(int length);
    int Length() const { return static_cast<int>(data_.size()); }
    int Capacity() const { return static_cast<int>(data_.capacity()); }
    int Position() const { return position_; }
    void SetPosition(int position);
    // Copies up to `count` bytes from the position into `out`; answers how many were copied.
    int Read(std::uint8_t* out, int count);
    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(data_.data()); }

    // The storage the protobuf output stream appends to (ProtoWriter); the position follows the end.
    std::string& Storage() { return data_; }
    void SeekToEnd() { position_ = Length(); }

private:
    std::string data_;
    int position_ = 0;
};

}  // namespace NetDriver
