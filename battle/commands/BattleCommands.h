#pragma once
// The recorded player operations of a battle and their info records: each posted info is applied to the
// battle world in its frame (and again when a rollback re-runs it). Posted only by
// MsgProcessUtility::ProcessMsgBattleOpt, which the battle does not call.
#include "engine/battleworld/BaseCommand.h"

namespace Quor {

struct CreateHeroInfo {
    int idUser = 0;
    int heroTypeIndex = 0;
    int starLevel = 0;
    int cellId = 0;
    friend bool operator==(const CreateHeroInfo&, const CreateHeroInfo&) = default;
};

struct ComposeHeroInfo {
    int idUser = 0;
    int heroTypeId = 0;
    int srcIndex = 0;
    int desIndex = 0;
    int starLevel = 0;
    int optAction = 0;
    friend bool operator==(const ComposeHeroInfo&, const ComposeHeroInfo&) = default;
};

struct CopyHeroInfo {
    int idUser = 0;
    int heroTypeId = 0;
    int srcIndex = 0;
    int desIndex = 0;
    int starLevel = 0;
    friend bool operator==(const CopyHeroInfo&, const CopyHeroInfo&) = default;
};

struct SwapCellInfo {
    int idUser = 0;
    int srcIndex = 0;
    int desIndex = 0;
    friend bool operator==(const SwapCellInfo&, const SwapCellInfo&) = default;
};

struct StrengthHeroInfo {
    int idUser = 0;
    int heroTypeIndex = 0;
    int strengthLevel = 0;
    friend bool operator==(const StrengthHeroInfo&, const StrengthHeroInfo&) = default;
};

struct SuperSkillInfo {
    int idUser = 0;
    int heroTypeIndex = 0;
    friend bool operator==(const SuperSkillInfo&, const SuperSkillInfo&) = default;
};

struct PvpInsEndInfo {
    int winCamp = 0;
    friend bool operator==(const PvpInsEndInfo&, const PvpInsEndInfo&) = default;
};

// The player's deck hero of that index on that cell, at that star level. An unknown player, an index
// outside the deck or a cell the board lacks is logged and changes nothing.
class CreateHeroCommand final : public Engine::BaseCommand<CreateHeroInfo> {
protected:
    void OnProcess(int frameRate, const CreateHeroInfo& info) override;
};

// The heroes on the source and target cells make way for one hero of that id and star on the target cell.
class ComposeHeroCommand final : public Engine::BaseCommand<ComposeHeroInfo> {
protected:
    void OnProcess(int frameRate, const ComposeHeroInfo& info) override;
};

// A hero of that id and star on the target cell; the source hero stays.
class CopyHeroCommand final : public Engine::BaseCommand<CopyHeroInfo> {
protected:
    void OnProcess(int frameRate, const CopyHeroInfo& info) override;
};

class SwapCellCommand final : public Engine::BaseCommand<SwapCellInfo> {
protected:
    void OnProcess(int frameRate, const SwapCellInfo& info) override;
};

// The strengthening level of the player's deck hero of that index.
class StrengthHeroCommand final : public Engine::BaseCommand<StrengthHeroInfo> {
protected:
    void OnProcess(int frameRate, const StrengthHeroInfo& info) override;
};

// Super skills are cast by the battle library; the client shows them from command lines only.
class PreSuperSkillCommand final : public Engine::BaseCommand<SuperSkillInfo> {};
class SuperSkillCommand final : public Engine::BaseCommand<SuperSkillInfo> {};

// The battle's run state becomes End.
class PvpInsEndCommand final : public Engine::BaseCommand<PvpInsEndInfo> {
protected:
    void OnProcess(int frameRate, const PvpInsEndInfo& info) override;
};

}  // namespace Quor
