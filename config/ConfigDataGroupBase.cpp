/*
 * Keeps the process-wide map of table holders and fills a holder's table from its file. A request
 * finds its holder through MutableRegistry and, while bInit is false, goes on to LoadTable, which
 * looks up the factory for the row type, reads the bytes and swaps the parsed table in. Replaced
 * tables and disposed holders move to two retired lists, so row pointers handed out earlier stay
 * valid until ReleaseRetired.
 */
#include "config/ConfigDataGroupBase.h"

#include "app/VersionManager.h"
#include "config/ConfigTableRegistry.h"
#include "engine/EngineLogger.h"
#include "util/MainThread.h"
#include "util/StringFormat.h"

#include <string>

namespace Engine {

namespace {

// Retired holders and tables: readers may still hold their rows, so they live on.
std::vector<std::unique_ptr<ConfigDataGroupBase>>& RetiredHolders() {
    static auto* list = new std::vector<std::unique_ptr<ConfigDataGroupBase>>();
    return *list;
}

std::vector<std::unique_ptr<ConfigBase>>& RetiredTables() {
    static auto* list = new std::vector<std::unique_ptr<ConfigBase>>();
    return *list;
}

std::string DropSuffix(const std::string& name) {
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

}  // namespace

ConfigDataGroupBase::Registry& ConfigDataGroupBase::MutableRegistry() {
    QUOR_ASSERT_MAIN_THREAD("ConfigDataGroupBase");
    // Allocated once and never deleted, so the holders and their rows are not torn down by static
    // destruction at exit.
    static auto* registry = new Registry();
    return *registry;
}

const ConfigDataGroupBase::Registry& ConfigDataGroupBase::dicConfigData() { return MutableRegistry(); }

void ConfigDataGroupBase::DisposeAll() {
    auto& registry = MutableRegistry();
    for (auto& [type, holder] : registry) {
        holder->Dispose();
        RetiredHolders().push_back(std::move(holder));
    }
    // The loop leaves moved-out null pointers in the map; Instance would find and dereference one
    // if the entries stayed.
    registry.clear();
}

void ConfigDataGroupBase::ReleaseRetired() {
    RetiredHolders().clear();
    RetiredTables().clear();
}

void ConfigDataGroupBase::LoadTable(const google::protobuf::Descriptor* rowType, std::unique_ptr<ConfigBase>& configs) {
    // The naming rule: Config.ConfigGlobalUnit is a row of Config.ConfigGlobal, in Configs/ConfigGlobal.bin.
    const ConfigTableEntry* entry = ConfigTableRegistry::Find(DropSuffix(rowType->full_name()));
    // DropSuffix cuts four characters without looking at them, so the descriptor comparison is
    // what proves that the entry fits this row type.
    if (!entry || entry->rowDescriptor() != rowType) {
        EngineLogger::LogErrorFormat("get configs {0} fail, Type is not exist!!", rowType->full_name());
        return;
    }
    const std::string tableName = DropSuffix(rowType->name());
    const auto bytes =
        Util::TSingleton<VersionManager>::Instance()->ReadFileAllBytes(Util::Format("Configs/{0}.bin", tableName));
    if (!bytes) {
        EngineLogger::LogErrorFormat("get configs {0} fail, file is not exist!!", tableName);
        return;
    }
    bool damaged = false;
    std::unique_ptr<ConfigBase> table = entry->factory(&*bytes, &damaged);
    if (damaged) {
        // A damaged file leaves the holder unloaded with its previous table: the next access retries.
        EngineLogger::LogErrorFormat("get configs {0} fail, file is damaged!!", tableName);
        return;
    }
    // The old table is retired first, because the assignment below would otherwise free rows that
    // readers may still hold.
    if (configs) RetiredTables().push_back(std::move(configs));
    configs = std::move(table);
    if (!configs) EngineLogger::LogErrorFormat("get configs {0} fail!!", tableName);
    // Set even when the factory gave null without damage, so such a table is not read again at
    // each request.
    bInit = true;
}

}  // namespace Engine
