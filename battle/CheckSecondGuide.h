#pragma once
// The hints of a player's second battle: tells the Lua UI, once per battle, when the first wave boss is
// announced. An ordinary battle scene makes one when the Lua UI says the battle is the second. Main
// thread only.
namespace Quor {

class CheckSecondGuide {
public:
    enum class GuideStepFlag : int { None = 0, AppearBoss = 1, BuyHero = 2, TalentSkill = 3 };

    CheckSecondGuide();
    ~CheckSecondGuide();
    CheckSecondGuide(const CheckSecondGuide&) = delete;
    CheckSecondGuide& operator=(const CheckSecondGuide&) = delete;

    void Dispose();
    void OnGuideEventFlag(int flag);
    bool IsTipAppearBoss() const { return isTipAppearBoss; }

private:
    void Notify(GuideStepFlag flag);

    bool isTipAppearBoss = false;
    bool disposed = false;
};

}  // namespace Quor
