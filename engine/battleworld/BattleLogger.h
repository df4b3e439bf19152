#pragma once
// Per-render-layer dumps of a battle into "BattleLogs/{layer name}.txt".
#include "presentation/RenderLayer.h"

#include <any>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum EN_BATTLE_LOG {
    ACT_TYPE_START = 1,
    ACT_TYPE_BUY = 2,
    ACT_TYPE_COMPOSE = 3,
    ACT_TYPE_STRENGTH = 4,
    ACT_TYPE_CHANGE = 5,
    ACT_TYPE_ADD_MONSTER = 6,
    ACT_TYPE_DEL_MONSTER = 7,
    ACT_TYPE_MOVE_MONSTER = 8,
    ACT_TYPE_ATK_SEL_TARGET = 9,
    ACT_TYPE_ATK_DAMGE_TARGET = 10,
    ACT_TYPE_MONSTER_ADD_STATUS = 11,
    ACT_TYPE_HERO_ADD_STATUS = 12,
    ACT_TYPE_HERO_DEL_STATUS = 13,
    ACT_TYPE_COPY = 14,
    ACT_TYPE_RANDOM = 15,
    ACT_TYPE_MONSTER_ATK_SEL_TARGET = 16,
    ACT_TYPE_MONSTER_ATK_DAMGE_TARGET = 17,
    ACT_TYPE_HERO_DIE_ADD_ENERGY = 18,
    ACT_TYPE_ADD_TRAP = 19,
    ACT_TYPE_END = 20,
    ACT_TYPE_TRAP_ATK_DAMGE_TARGET = 21,
    ACT_TYPE_MONSTER_SPEED = 22,
    ACT_TYPE_SUP_SKILL_ATK_SEL_TARGET = 23,
    ACT_TYPE_SUP_SKILL_ATK_DAMGE_TARGET = 24,
    ACT_TYPE_KILL_MONSTER_ADD_ENERGY = 25,
    ACT_TYPE_TRAP_ATK_DAMGE_TARGET_COUNT = 26,
    ACT_TYPE_PVE_MONSTER_ENTER_LOGIC_POINT = 27,
    ACT_TYPE_ATK_HERO_STATE_NUM = 28,
    ACT_TYPE_DEL_HERO = 29,
    ACT_TYPE_TRAP_ENTER = 30,
};

// What WriteVertexInfo dumps: a layer and its units' vertex data, flattened.
struct VertexInfo {
    int layer = 0;
    std::vector<float> data;
};

class BattleLogger {
public:
    static constexpr const char* LOG_BATTLE = "LOG_BATTLE";
    static constexpr int WriteMinCount = 40;

    // Opens the layer's file for appending once; it stays open for the life of the process.
    static void LogCurrentLayerInfo(int layer);
    static void WriteVertexInfo(const VertexInfo& content);
    static void Start() {}
    static void Tick() {}
    // These act only while a log is begun, and nothing begins one.
    static void Push(int /*logType*/, const std::vector<std::any>& /*args*/) {}
    static void Rollback() {}
    static void Flush() {}
    static std::string GetTimeStamp();
    // Whether the layer's file is open.
    static bool IsLayerOpen(int layer);

private:
    static inline std::unique_ptr<std::array<std::unique_ptr<std::ofstream>, RenderLayerCount>> _stream;
};

}  // namespace Engine
