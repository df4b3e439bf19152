/*
 * Answers table questions that need a rule beyond an id. Searches through FindFirst walk the
 * table's ids in file order and stop at the first match, so row order decides between duplicates
 * and a miss costs a pass over the whole table. Numbers stored as text go through one strict
 * integer parser, which serves both the global values and the guide arrays. Guide data comes from
 * Lua instead of a table: GetGuideIntArray calls GetLuaTable and converts the item it finds
 * element by element.
 */
#include "config/StaticConfigUtil.h"

#include "app/LuaManager.h"
#include "config/ConfigBaseUnit.pb.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigGlobalUnit.pb.h"
#include "config/ConfigHeroProduceUnit.pb.h"
#include "engine/EngineLogger.h"
#include "lua/LuaState.h"
#include "lua/LuaValue.h"
#include "util/MainThread.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

using Engine::ConfigDataGroup;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Invariant whole-number text: blanks around, one optional sign, decimal digits, 32-bit range.
std::optional<int> ParseInt32(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // The sign is taken off by hand because from_chars accepts a minus but no plus.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign is refused here; otherwise from_chars would read the rest of "--5" as -5 and
    // the negation would turn it into 5.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    // 64 bits hold the magnitude 2147483648, which is one too large for an int but valid after a
    // minus sign.
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The end must be reached too: "12a" and "3.0" stop early and are refused instead of giving 12
    // and 3.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The first row, in file order, that satisfies the rule; null when the table has no ids.
template <class T, class Match>
const T* FindFirst(Match match) {
    auto* group = ConfigDataGroup<T>::Instance();
    const auto* keys = group->Keys();
    if (!keys) return nullptr;
    for (const int id : *keys) {
        const T* row = group->Get(id);
        // An id whose row is null is skipped, so the rule never sees a null row.
        if (row && match(*row)) return row;
    }
    return nullptr;
}

}  // namespace

const std::string* StaticConfigUtil::GetGlobal(int key) {
    const auto* row = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(key);
    return row ? &row->value() : nullptr;
}

int StaticConfigUtil::GetGlobalNum(int key) {
    const std::string* text = GetGlobal(key);
    if (!text) return 0;
    // A missing row, unreadable text and a stored "0" all give 0, so a caller that must tell them
    // apart needs GetGlobal.
    return ParseInt32(*text).value_or(0);
}

const std::string* StaticConfigUtil::GetClientConfig(int key) {
    const auto* row = ConfigDataGroup<Config::ConfigBaseUnit>::Instance()->Get(key);
    return row ? &row->value() : nullptr;
}

int StaticConfigUtil::GetCostEnergy(int count) {
    auto* group = ConfigDataGroup<Config::ConfigHeroProduceUnit>::Instance();
    const auto* row = group->Get(count);
    // With ids 1 to 20, purchase 25 finds no row and costs what row 20 does. This works as a cap
    // only while the ids run from 1 without gaps. A count of 0 or below with no row of its own
    // also lands on that row.
    if (!row) row = group->Get(group->Count());
    if (!row) {
        Engine::EngineLogger::LogErrorFormat("GetCostEnergy is null,count:{0}", count);
        return 0;
    }
    return row->spend();
}

const Config::ConfigIntensifyUnit* StaticConfigUtil::FindIntensifyUnit(int heroId, int level) {
    return FindFirst<Config::ConfigIntensifyUnit>(
        [&](const Config::ConfigIntensifyUnit& row) { return row.heroid() == heroId && row.lv() == level; });
}

const Config::ConfigPveMonsterHpSpUnit* StaticConfigUtil::FindPvEMonsterHpSpUnit(int waveId) {
    const auto* row = FindFirst<Config::ConfigPveMonsterHpSpUnit>(
        [&](const Config::ConfigPveMonsterHpSpUnit& r) { return r.wave() == waveId; });
    if (!row) Engine::EngineLogger::LogErrorFormat("FindPvEMonsterHpSpUnit is null,waveId:{0}", waveId);
    return row;
}

// Relies on ascending times within a wave and ascending waves in the file. With rows at 1000, 2000
// and 5000, time 1500 gives the 2000 row, and time 6000 gives the 5000 row, the last candidate
// seen.
const Config::ConfigPvpMonsterHpSpUnit* StaticConfigUtil::FindPvpMonsterHpSpUnit(int waveId, int time) {
    auto* group = ConfigDataGroup<Config::ConfigPvpMonsterHpSpUnit>::Instance();
    const Config::ConfigPvpMonsterHpSpUnit* candidate = nullptr;
    if (const auto* keys = group->Keys()) {
        for (const int id : *keys) {
            const auto* row = group->Get(id);
            if (!row) continue;
            if (row->wave() == waveId) {
                if (row->time() >= time) return row;
                candidate = row;
            } else if (row->wave() > waveId && candidate) {
                // A higher wave after a candidate ends the search; rows of the wanted wave further
                // down would not be seen.
                return candidate;
            }
        }
    }
    if (candidate) return candidate;
    Engine::EngineLogger::LogErrorFormat("FindPvpMonsterHpSpUnit is null,waveId:{0},time:{1}", waveId, time);
    return nullptr;
}

const Config::ConfigFxPropertyUnit* StaticConfigUtil::GetFXProperty(std::string_view fxPath) {
    return FindFirst<Config::ConfigFxPropertyUnit>(
        [&](const Config::ConfigFxPropertyUnit& row) { return row.path() == fxPath; });
}

const Config::ConfigTrajectoryOffsetUnit* StaticConfigUtil::GetTrajectoryOffset(std::string_view heroSkin) {
    return FindFirst<Config::ConfigTrajectoryOffsetUnit>(
        [&](const Config::ConfigTrajectoryOffsetUnit& row) { return row.skin() == heroSkin; });
}

int StaticConfigUtil::GetTargetParam(const Config::ConfigSkillUnit& skillConfig, int paramId, int /*addLevel*/) {
    switch (paramId) {
        case 1: return skillConfig.targetparam1();
        case 2: return skillConfig.targetparam2();
        case 3: return skillConfig.targetparam3();
        case 4: return skillConfig.targetparam4();
        case 5: return skillConfig.targetparam5();
        default: return 0;
    }
}

int StaticConfigUtil::GetStateParam(const Config::ConfigStateUnit& stateConfig, int paramId, int /*addLevel*/) {
    switch (paramId) {
        case 1: return stateConfig.stateparam1();
        case 2: return stateConfig.stateparam2();
        default: return 0;
    }
}

std::optional<LuaBind::LuaTable> StaticConfigUtil::GetLuaTable(std::string_view className, std::string_view funcName,
                                                               int id) {
    QUOR_ASSERT_MAIN_THREAD("StaticConfigUtil::GetLuaTable");
    LuaBind::LuaState* lua = UI::LuaManager::Lua();  // never makes a state
    if (!lua) return std::nullopt;
    const auto owner = lua->GetTable(className);
    if (!owner) {
        Engine::EngineLogger::LogErrorFormat("GetLuaTable {0} is not a Lua table", std::string(className));
        return std::nullopt;
    }
    std::string name(className);
    name.append(".").append(funcName);
    // The owner goes in first, as self, the way a Lua colon call passes it.
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(*owner), LuaBind::LuaValue(id)};
    const auto results = lua->Call(name, args);  // a Lua error is logged by the call
    if (!results || results->empty() || results->front().type() != LuaBind::LuaValue::Type::Table) return std::nullopt;
    return results->front().AsTable();
}

namespace {

// A guide element's integer: a Lua integer or numeric text, or a float that holds a whole number
// (Lua's 6/2 is the float 3.0, whose text "3.0" is no decimal integer).
std::optional<int> GuideElement(const LuaBind::LuaValue& value) {
    if (value.type() == LuaBind::LuaValue::Type::Number) {
        const double number = value.AsNumber();
        // The range is checked before the cast, because converting a double outside int's range is
        // undefined. 2.5, NaN and infinities give nothing.
        if (std::isfinite(number) && std::trunc(number) == number && number >= INT32_MIN && number <= INT32_MAX)
            return static_cast<int>(number);
        return std::nullopt;
    }
    return ParseInt32(value.ToText());
}

}  // namespace

std::vector<int> StaticConfigUtil::GetGuideIntArray(int id, std::string_view itemName) {
    std::vector<int> values;
    const auto guide = GetLuaTable("GuideMgr", "findGuideTable", id);
    if (!guide) return values;
    const LuaBind::LuaValue item = guide->Get(itemName);
    if (item.type() != LuaBind::LuaValue::Type::Table) return values;
    const auto& array = item.AsTable();
    const std::int64_t length = array.Length();
    // The reserve is capped because the length comes from script data; a longer array still loads,
    // and the vector grows as needed.
    values.reserve(static_cast<size_t>(std::min<std::int64_t>(length, 1024)));
    for (std::int64_t i = 1; i <= length; ++i) {
        const auto number = GuideElement(array.Get(i));
        if (!number) {
            // A bad guide element rejects the item rather than reading part of it.
            Engine::EngineLogger::LogErrorFormat("GetGuideIntArray {0}[{1}] of guide {2} is not a whole number",
                                                 std::string(itemName), i, id);
            return {};
        }
        values.push_back(*number);
    }
    return values;
}
