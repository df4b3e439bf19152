#pragma once
// The interface every loaded table offers its holder: rows by id, ids in file order, row count.
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class ConfigBase {
public:
    virtual ~ConfigBase() = default;

    // The row with this id, or null. Rows belong to the table and are read-only.
    virtual const google::protobuf::Message* Get(int id) const = 0;
    // The ids in the order of the rows in the file; null when the table has none to list
    // (the one list table with no rows).
    virtual const std::vector<int>* Keys() const = 0;
    virtual int Count() const = 0;
    // The parsed table message itself.
    virtual const google::protobuf::Message& Message() const = 0;
};

// A table type's factory: null for null bytes. Bytes that are no valid encoding of the table
// give null with *damaged set, so that the loader can tell them from an absent file.
using ConfigFactory = std::unique_ptr<ConfigBase> (*)(const std::string* bytes, bool* damaged);

}  // namespace Engine
