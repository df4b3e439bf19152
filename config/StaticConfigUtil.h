#pragma once
// The table lookups that are more than a plain Get by id. Main thread only; every lookup reads
// its table through ConfigDataGroup<T>::Instance(), so the first one loads it. Rows returned are
// the tables' own (read-only, valid for the rest of the process).
#include "config/ConfigFxPropertyUnit.pb.h"
#include "config/ConfigIntensifyUnit.pb.h"
#include "config/ConfigPveMonsterHpSpUnit.pb.h"
#include "config/ConfigPvpMonsterHpSpUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/ConfigStateUnit.pb.h"
#include "config/ConfigTrajectoryOffsetUnit.pb.h"
#include "lua/LuaTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class StaticConfigUtil {
public:
    StaticConfigUtil() = delete;

    // Value of the ConfigGlobal row; null when there is none.
    static const std::string* GetGlobal(int key);
    // GetGlobal(key) as a 32-bit decimal integer (blanks around and a sign allowed); 0 otherwise.
    static int GetGlobalNum(int key);
    // Value of the ConfigBase (client texts) row; null when there is none.
    static const std::string* GetClientConfig(int key);
    // Spend of purchase `count`; past the table, of the row whose id is the row count. 0 (logged)
    // when neither row exists.
    static int GetCostEnergy(int count);
    // The first row of the hero and strength level in file order; null when none.
    static const Config::ConfigIntensifyUnit* FindIntensifyUnit(int heroId, int level);
    // The first row of the wave; null (logged) when none.
    static const Config::ConfigPveMonsterHpSpUnit* FindPvEMonsterHpSpUnit(int waveId);
    // The wave's first row whose Time is at least `time` (ms), else the wave's last; null (logged)
    // when the wave has none.
    static const Config::ConfigPvpMonsterHpSpUnit* FindPvpMonsterHpSpUnit(int waveId, int time);
    // The first row whose Path / Skin equals the text exactly; null when none.
    static const Config::ConfigFxPropertyUnit* GetFXProperty(std::string_view fxPath);
    static const Config::ConfigTrajectoryOffsetUnit* GetTrajectoryOffset(std::string_view heroSkin);
    // TargetParam1..5 / StateParam1..2 by paramId; 0 for any other. addLevel changes nothing:
    // strengthening is already part of the row handed in.
    static int GetTargetParam(const Config::ConfigSkillUnit& skillConfig, int paramId, int addLevel);
    static int GetStateParam(const Config::ConfigStateUnit& stateConfig, int paramId, int addLevel);
    // The table returned by className.funcName(className, id) in the process's Lua state; nothing
    // (logged) when the call fails or returns no table.
    static std::optional<LuaBind::LuaTable> GetLuaTable(std::string_view className, std::string_view funcName, int id);
    // The integers of the guide table's item (Lua integers, floats holding whole numbers, numeric
    // strings); empty when the guide or the item is missing, and empty (logged) when an element is
    // not a whole number.
    static std::vector<int> GetGuideIntArray(int id, std::string_view itemName);
};
