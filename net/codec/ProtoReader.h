#pragma once
// Field reader of the battle records over protobuf's coded input stream, with the catalogue's
// limits: a uint32 takes at most five varint bytes, a bool is one byte 0 or 1, a text or nested
// record may not run past the end. Every read answers false on a failure and keeps its message.
#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <optional>
#include <string>

namespace NetDriver {

class ProtoReader {
public:
    ProtoReader(const std::uint8_t* data, int length);
    ProtoReader(const ProtoReader&) = delete;
    ProtoReader& operator=(const ProtoReader&) = delete;

    int Position() const { return in_.CurrentPosition(); }
    int Length() const { return length_; }
    bool AtEnd() const { return Position() >= length_; }

    // One byte; false (no failure recorded) at the end of the stream.
    bool TryReadByte(std::uint8_t& value);
    // The rest of a key whose first byte was `first`; field 0 is a failure.
    bool ReadKey(std::uint8_t first, std::uint32_t& key);
    // Skips a value by the key's wire type: varint, 8 bytes, length-delimited, 4 bytes.
    bool SkipField(std::uint32_t key);

    bool ReadUInt32(std::uint32_t& value);
    bool ReadEnum(std::int32_t& value);  // up to ten bytes, the low 32 bits kept
    bool ReadBool(bool& value);
    bool ReadText(std::string& value);
    bool ReadText(std::optional<std::string>& value);
    // Reads a nested record's byte count; `limit` is where the record ends.
    bool BeginNested(int& limit);
    // After a nested record's fields: false with "Read past max limit" when the last one ended past it.
    bool EndNested(int limit);

    bool Fail(std::string message);
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    static constexpr const char* kEndOfStream = "Unable to read beyond the end of the stream.";
    static constexpr const char* kFieldZero = "Invalid field id: 0, something went wrong in the stream";
    static constexpr const char* kPastLimit = "Read past max limit";

private:
    google::protobuf::io::CodedInputStream in_;
    int length_;
    std::string error_;
};

}  // namespace NetDriver
