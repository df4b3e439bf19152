#pragma once
// A table whose file holds whole rows as a list (field 1): rows are addressed by position.
#include "config/ConfigBase.h"
#include "config/ConfigTableParser.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

template <class TTable>
class ConfigListTable final : public ConfigBase {
public:
    using Row = std::remove_cvref_t<decltype(std::declval<const TTable&>().data(0))>;

    static std::unique_ptr<ConfigBase> GetNewConfig(const std::string* bytes, bool* damaged) {
        if (damaged) *damaged = false;
        if (!bytes) return nullptr;
        auto table = std::unique_ptr<ConfigListTable>(new ConfigListTable());
        if (!ConfigTableParser::Parse(table->message_, *bytes)) {
            if (damaged) *damaged = true;
            return nullptr;
        }
        for (int i = 0; i < table->message_.data_size(); ++i) table->keys_.push_back(i);
        return table;
    }

    const google::protobuf::Message* Get(int id) const override { return GetRow(id); }
    const Row* GetRow(int id) const {
        if (id < 0 || id >= message_.data_size()) return nullptr;
        return &message_.data(id);
    }
    // Null when the table holds no row: readers walking the ids treat that as no rows.
    const std::vector<int>* Keys() const override { return keys_.empty() ? nullptr : &keys_; }
    int Count() const override { return message_.data_size(); }
    const google::protobuf::Message& Message() const override { return message_; }

private:
    ConfigListTable() = default;

    TTable message_;
    std::vector<int> keys_;  // the positions 0 .. Count - 1
};

}  // namespace Engine
