/*
 * Tracks when a player's public cooldown and talent cooldowns began, and reports their progress to
 * the Lua UI. Initial makes the public history, Start builds a launch record and a cost for each
 * initiative talent, and StartCd then sets the cooldowns running. Talents are addressed by their
 * index in the player's InitiativeTalentId, which is also the index into TalentsCost and the key
 * of launchInfoMap. Cooldowns are stored as start frames, and elapsed time is worked out when the
 * UI is told.
 */
#include "battle/actors/SummonerSkillComponent.h"

#include "battle/ports/LuaCommandSink.h"
#include "config/ConfigDataGroup.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

constexpr int kPublicCdGlobal = 7;
constexpr int kTalentLaunchedFlag = 2002;

}  // namespace

void SummonerSkillComponent::Initial() {
    QUOR_ASSERT_MAIN_THREAD("SummonerSkillComponent::Initial");
    pubCd = Owner()->CreateRecorder<int>(false);
    launchInfoMap.clear();
}

void SummonerSkillComponent::Start() {
    Summoner* self = Owner();
    pubCdTime = StaticConfigUtil::GetGlobalNum(kPublicCdGlobal);
    const std::size_t count = self->InitiativeTalentId.size();
    // The costs are sized before the loop because SetTalentConfig writes into them by index.
    TalentsCost.assign(count, 0);
    launchInfoMap.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Recorders outlive a restart. After a start with three talents, a start with four reuses
        // three recorders and creates one.
        if (i >= talentRecorders.size()) talentRecorders.push_back(self->CreateRecorder<int>(false));
        launchInfoMap.emplace(static_cast<int>(i), SkillLaunchInfo(talentRecorders[i]));
        SetTalentConfig(static_cast<int>(i));
    }
}

SkillLaunchInfo* SummonerSkillComponent::LaunchInfo(int index) {
    auto it = launchInfoMap.find(index);
    return it == launchInfoMap.end() ? nullptr : &it->second;
}

void SummonerSkillComponent::SetTalentConfig(int index) {
    SkillLaunchInfo* info = LaunchInfo(index);
    const Summoner* self = Owner();
    // Launch records exist just for the indices Start counted, so finding one also proves that
    // TalentsCost has a slot for the index.
    if (!info || static_cast<std::size_t>(index) >= self->InitiativeTalentId.size()) return;
    const auto* row = Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(
        self->InitiativeTalentId[static_cast<std::size_t>(index)]);
    info->config = row;
    // A talent without a config row costs 0, and TakeTalentCd then skips it.
    TalentsCost[static_cast<std::size_t>(index)] = row ? row->expendsp() : 0;
}

void SummonerSkillComponent::StartCd() {
    TakePublicCd();
    for (std::size_t i = 0; i < TalentsCost.size(); ++i) TakeTalentCd(static_cast<int>(i));
}

void SummonerSkillComponent::TakePublicCd() {
    pubCd->Take(Owner()->ElapseFrameRate(), 0);
    RefreshOwnPublicCdUI();
}

void SummonerSkillComponent::TakeTalentCd(int index) {
    SkillLaunchInfo* info = LaunchInfo(index);
    if (!info || !info->config) return;
    // Scaled by the full rate (1000 per mille), which leaves it unchanged.
    const int length = info->config->triggerparam();
    info->Record(Owner()->ElapseFrameRate(), length);
    RefreshOwnTalentCdUI(index);
}

// The public cooldown starts and the guide flag goes out even when the talent isn't in the
// player's list; just the talent's own cooldown depends on finding its index.
void SummonerSkillComponent::OnLaunchTalentSkill(int talentId) {
    TakePublicCd();
    const int index = Owner()->FindInitiativeTalentIdIndex(talentId);
    if (index < 0) {
        Engine::EngineLogger::LogErrorFormat("释放天赋技能错误:{0}", talentId);
    } else {
        TakeTalentCd(index);
    }
    Engine::EventDispatcher::Global().DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID,
                                                         kTalentLaunchedFlag);
}

void SummonerSkillComponent::RefreshTalent(int index) {
    Owner()->RefreshHeroes();
    // The config is loaded before the cooldown is taken, since the cooldown's length comes from
    // the new row.
    SetTalentConfig(index);
    TakeTalentCd(index);
}

void SummonerSkillComponent::RefreshOwnerCdUI() {
    QUOR_ASSERT_MAIN_THREAD("SummonerSkillComponent::RefreshOwnerCdUI");
    RefreshOwnPublicCdUI();
    for (std::size_t i = 0; i < TalentsCost.size(); ++i) RefreshOwnTalentCdUI(static_cast<int>(i));
}

void SummonerSkillComponent::RefreshOwnPublicCdUI() {
    if (!Owner()->IsOwnCamp()) return;
    LuaCommandSink::Call("CmdRefreshPublicCdTime", {CalcElapseTime(pubCd->FrameRate()), pubCdTime});
}

void SummonerSkillComponent::RefreshOwnTalentCdUI(int index) {
    const Summoner* self = Owner();
    if (!self->IsOwnCamp()) return;
    const SkillLaunchInfo* info = LaunchInfo(index);
    if (!info) return;
    LuaCommandSink::Call("CmdRefreshTalentCdTime", {index, CalcElapseTime(info->FrameRate()), info->Time()});
    // Energy goes out with the costs of all talents, not just this one.
    LuaCommandSink::Call("CmdRefreshLaunchTalentEnergy", {self->Energy, TalentsCost});
}

int SummonerSkillComponent::CalcElapseTime(int startFrame) const {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const int interval = world ? world->TickIntervalTime() : 100;
    // With 100 ms ticks, 35 frames give 3500 ms and a result of 2500; 10 frames give exactly 1000
    // ms and a result of 0. The multiplication is done in 64 bits.
    const long long ms = static_cast<long long>(Owner()->ElapseFrameRate() - startFrame) * interval;
    return ms > 1000 ? static_cast<int>(ms - 1000) : 0;
}

}  // namespace Quor
