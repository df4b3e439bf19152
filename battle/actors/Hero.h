#pragma once
// A hero standing on a cell of its camp's board. Created, moved and removed only by command lines;
// kept so that it can be drawn, dragged and counted. Its cell, star and strength are plain values
// (a rollback restores only its existence).
#include "battle/actors/Actor.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"

#include <string>

namespace Quor {

class Hero : public Actor {
public:
    static constexpr float HalfSize = 0.75f;  // half the side of the touch square, before the cell scale

    Hero() = default;

    // Places the hero on a cell of its camp's board; false (nothing changed) when the board lacks it.
    bool SetCellId(int cellId);
    bool SetCellPos(int cellId);
    void InitInfo(int cellId, int starLevel, int strengthLevel);
    // Has no effect.
    void SetStrengthLevel(int /*level*/) {}

    bool HasForeverSkill(int skillType, SkillAtkType& atkType);
    bool HasForeverSkill(int skillType) {
        SkillAtkType ignored;
        return HasForeverSkill(skillType, ignored);
    }
    static const Config::ConfigSkillUnit* FindConfigSkillUnit(const Config::ConfigHeroUnit& heroConfig, int level,
                                                              int starLevel, SkillAtkType atkType);

    // "{class}_Camp:{1}_InstId:{2}_Start:{3}_Id:{4},CellId:{5}"
    std::string ToString() const override;

    int GetAddLevel() const override { return StarLevel; }
    int GetPosIndex() const override { return CellId; }
    Host::Vector3 GetMiddleViewPos() const override;
    void OnRefreshCampMap() override;
    void Clear() override;
    void PreStart() override;

    // The views the collection attached at construction; PreStart makes them RenderComp and SkinComp.
    void SetViews(IRenderComponent* render, ISkinComponent* skin) {
        viewRender = render;
        viewSkin = skin;
    }

    int StarLevel = 0;
    int StrengthLevel = 0;
    const Config::ConfigHeroUnit* Config_ = nullptr;  // the table row, or none
    int CellId = -1;

protected:
    void InitSkillsType() override;
    void LoadConfig(int id) override;
    void OnDisable() override;

private:
    void DispatchActiveChange() const;

    IRenderComponent* viewRender = nullptr;
    ISkinComponent* viewSkin = nullptr;
};

}  // namespace Quor
