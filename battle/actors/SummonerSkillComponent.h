#pragma once
// A player's shared public cooldown and one cooldown and energy cost per initiative talent, kept in
// value histories of the player (rolled back with it); the local player's Lua UI is told how far each
// cooldown has run. Main thread only.
#include "battle/actors/SkillLaunchInfo.h"
#include "battle/actors/Summoner.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/SnapshotRecorder.h"

#include <map>
#include <vector>

namespace Quor {

class SummonerSkillComponent : public Engine::EntityComponent<Summoner> {
public:
    void Initial() override;
    void Start() override;

    void SetTalentConfig(int index);
    void StartCd();
    void TakePublicCd();
    void TakeTalentCd(int index);
    void OnLaunchTalentSkill(int talentId);
    void RefreshTalent(int index);
    void RefreshOwnerCdUI();
    void RefreshOwnPublicCdUI();
    void RefreshOwnTalentCdUI(int index);
    // Milliseconds since startFrame, less the first second; 0 within it.
    int CalcElapseTime(int startFrame) const;

    // The launch record of a talent index, or null.
    SkillLaunchInfo* LaunchInfo(int index);
    const Engine::SnapshotRecorder<int>& PubCd() const { return *pubCd; }
    int PubCdTime() const { return pubCdTime; }

    std::vector<int> TalentsCost;

private:
    Engine::SnapshotRecorder<int>* pubCd = nullptr;  // owned by the player
    int pubCdTime = 0;
    std::map<int, SkillLaunchInfo> launchInfoMap;
    // Histories made for talent indices, reused when the player starts again.
    std::vector<Engine::SnapshotRecorder<int>*> talentRecorders;
};

}  // namespace Quor
