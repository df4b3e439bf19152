/*
 * Parses a table's bytes into its message and, only when that fails, tries once more with
 * malformed text replaced. The repair reads the bytes as bare wire fields, which accept any text,
 * and uses the message's descriptor to tell strings and nested rows from other length-delimited
 * data. A table that parses at once pays nothing for the repair.
 */
#include "config/ConfigTableParser.h"

#include "engine/EngineLogger.h"
#include "util/Utf8.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

namespace Engine {

namespace {

constexpr int kMaxDepth = 16;  // table, entry, row and a little room; deeper bytes are left as they are

// Walks one message level and calls itself for nested messages. The result counts texts, not
// bytes, so a row with two bad names adds 2.
int RepairFields(const google::protobuf::Descriptor& type, google::protobuf::UnknownFieldSet& fields, int depth) {
    using FD = google::protobuf::FieldDescriptor;
    int changed = 0;
    for (int i = 0; i < fields.field_count(); ++i) {
        google::protobuf::UnknownField* field = fields.mutable_field(i);
        if (field->type() != google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED) continue;
        const FD* descriptor = type.FindFieldByNumber(field->number());
        if (!descriptor) continue;
        if (descriptor->type() == FD::TYPE_STRING) {
            if (Util::ReplaceInvalidUtf8(*field->mutable_length_delimited())) ++changed;
        } else if (descriptor->type() == FD::TYPE_MESSAGE && depth < kMaxDepth) {
            google::protobuf::UnknownFieldSet nested;
            if (!nested.ParseFromString(field->length_delimited())) continue;  // the real parse refuses it
            const int inner = RepairFields(*descriptor->message_type(), nested, depth + 1);
            if (inner > 0) {
                changed += inner;
                // A nested message is written back only when something in it changed, so other
                // rows keep their original bytes.
                nested.SerializeToString(field->mutable_length_delimited());
            }
        }
    }
    return changed;
}

}  // namespace

int ConfigTableParser::RepairTexts(const google::protobuf::Descriptor& type, const std::string& bytes,
                                   std::string& out) {
    google::protobuf::UnknownFieldSet fields;
    if (!fields.ParseFromString(bytes)) return -1;
    const int changed = RepairFields(type, fields, 0);
    out.clear();
    if (changed > 0) fields.SerializeToString(&out);
    return changed;
}

bool ConfigTableParser::Parse(google::protobuf::Message& message, const std::string& bytes) {
    if (message.ParseFromString(bytes)) return true;
    std::string repaired;
    const int changed = RepairTexts(*message.GetDescriptor(), bytes, repaired);
    // A count of 0 means the first failure had another cause, so parsing again would not help.
    if (changed <= 0 || !message.ParseFromString(repaired)) return false;
    EngineLogger::LogWarningFormat("get configs {0}: {1} text(s) not UTF-8, bad bytes replaced",
                                   message.GetDescriptor()->name(), changed);
    return true;
}

}  // namespace Engine
