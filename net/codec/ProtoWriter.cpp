/*
 * Lets protobuf write straight into the MemoryStream's storage through a coded stream stacked on a
 * string sink. Finish ends both, coded stream first, and moves stream_ to its end; no Write call
 * may follow it, since out_ is then empty.
 */
#include "net/codec/ProtoWriter.h"

#include "net/codec/MemoryStream.h"

#include <utility>

namespace NetDriver {

ProtoWriter::ProtoWriter(MemoryStream& stream) : stream_(stream) {
    sink_.emplace(&stream.Storage());
    out_.emplace(&*sink_);
}

ProtoWriter::~ProtoWriter() { Finish(); }

void ProtoWriter::Finish() {
    // Already finished: the destructor comes here again after an explicit call.
    if (!out_) return;
    out_.reset();  // trims the output stream back to the bytes written
    sink_.reset();
    stream_.SeekToEnd();
}

void ProtoWriter::WriteText(std::string_view value) {
    out_->WriteVarint32(static_cast<std::uint32_t>(value.size()));
    out_->WriteRaw(value.data(), static_cast<int>(value.size()));
}

bool ProtoWriter::Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
}

}  // namespace NetDriver
