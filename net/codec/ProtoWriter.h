#pragma once
// Field writer of the battle records over protobuf's coded output stream, appending to a
// MemoryStream. A record that cannot be written (a required text absent) records the failure;
// the caller then discards what was written.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NetDriver {

class MemoryStream;

class ProtoWriter {
public:
    explicit ProtoWriter(MemoryStream& stream);
    ~ProtoWriter();  // flushes into the stream
    ProtoWriter(const ProtoWriter&) = delete;
    ProtoWriter& operator=(const ProtoWriter&) = delete;

    void WriteKey(int field, int wireType) { out_->WriteTag(static_cast<std::uint32_t>(field << 3 | wireType)); }
    void WriteUInt32(std::uint32_t value) { out_->WriteVarint32(value); }
    void WriteEnum(std::int32_t value) { out_->WriteVarint32SignExtended(value); }
    void WriteBool(bool value) { out_->WriteRaw(value ? "\x01" : "\x00", 1); }
    void WriteText(std::string_view value);
    void WriteLength(std::size_t size) { out_->WriteVarint32(static_cast<std::uint32_t>(size)); }

    // Flushes the coded stream into the MemoryStream now (the destructor does it too).
    void Finish();

    bool Fail(std::string message);
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // Encoded sizes, for the byte count that precedes a nested record.
    static std::size_t UInt32Size(std::uint32_t value) {
        return google::protobuf::io::CodedOutputStream::VarintSize32(value);
    }
    static std::size_t EnumSize(std::int32_t value) {
        return google::protobuf::io::CodedOutputStream::VarintSize32SignExtended(value);
    }
    static std::size_t TextSize(std::string_view value) {  // count varint + bytes
        return UInt32Size(static_cast<std::uint32_t>(value.size())) + value.size();
    }
    static constexpr std::size_t KeySize = 1;  // every field of the catalogue has a one-byte key

private:
    MemoryStream& stream_;
    // Held in place (no allocation per record); the coded stream is ended before the sink.
    std::optional<google::protobuf::io::StringOutputStream> sink_;
    std::optional<google::protobuf::io::CodedOutputStream> out_;
    std::string error_;
};

}  // namespace NetDriver
