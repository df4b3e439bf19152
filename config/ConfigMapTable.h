#pragma once
// A table whose file holds the rows as map entries (field 1, key + row). Parsed as repeated
// entries, which read the same bytes, so that the id order is the file order; a later entry for
// a key replaces the earlier row in the earlier one's place.
#include "config/ConfigBase.h"
#include "config/ConfigTableParser.h"

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

template <class TTable>
class ConfigMapTable final : public ConfigBase {
public:
    using Row = std::remove_cvref_t<decltype(std::declval<const TTable&>().data(0).value())>;

    static std::unique_ptr<ConfigBase> GetNewConfig(const std::string* bytes, bool* damaged) {
        if (damaged) *damaged = false;
        if (!bytes) return nullptr;
        auto table = std::unique_ptr<ConfigMapTable>(new ConfigMapTable());
        if (!ConfigTableParser::Parse(table->message_, *bytes)) {
            if (damaged) *damaged = true;
            return nullptr;
        }
        table->BuildIndex();
        return table;
    }

    const google::protobuf::Message* Get(int id) const override { return GetRow(id); }
    const Row* GetRow(int id) const {
        auto it = rows_.find(id);
        return it == rows_.end() ? nullptr : it->second;
    }
    const std::vector<int>* Keys() const override { return &keys_; }
    int Count() const override { return static_cast<int>(keys_.size()); }
    const google::protobuf::Message& Message() const override { return message_; }

private:
    ConfigMapTable() = default;

    void BuildIndex() {
        keys_.reserve(message_.data_size());
        rows_.reserve(message_.data_size());
        for (const auto& entry : message_.data()) {
            // An entry without a value reads as a row at its defaults (the shared default row).
            const Row* row = &entry.value();
            auto [it, added] = rows_.emplace(entry.key(), row);
            if (added)
                keys_.push_back(entry.key());
            else
                it->second = row;
        }
    }

    TTable message_;
    std::vector<int> keys_;
    std::unordered_map<int, const Row*> rows_;  // points into message_
};

}  // namespace Engine
