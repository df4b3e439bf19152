#pragma once
// The monsters of a camp that skills may aim at, rebuilt lazily: the monster collection marks a list
// not collected when a monster of the camps it covers comes or goes, and the next read rebuilds it.
#include "battle/actors/Monster.h"

#include <vector>

namespace Quor {

class IAttackTargetList {
public:
    virtual ~IAttackTargetList() = default;
    virtual void SetCollected(bool value) = 0;
    virtual const std::vector<Monster*>& AtkList() = 0;
    virtual void CollectAtkList() = 0;
};

// The enabled monsters of one camp, in list order.
class PVPAttackTargetList : public IAttackTargetList {
public:
    // `monsters` is a live camp list of the monster collection (may be null: no targets).
    explicit PVPAttackTargetList(const std::vector<Monster*>* monsters) : list(monsters) { atkList.reserve(64); }
    void SetCollected(bool value) override { collected = value; }
    bool Collected() const { return collected; }
    const std::vector<Monster*>& AtkList() override;
    void CollectAtkList() override;
    // How often the list was rebuilt.
    int CollectCount() const { return collectCount; }

protected:
    const std::vector<Monster*>* list;
    std::vector<Monster*> atkList;
    bool collected = false;
    int collectCount = 0;
};

// The camp's own monsters, then those of the other camp that have passed the first lane point.
class PVEAttackTargetList : public PVPAttackTargetList {
public:
    static constexpr int ChangeAtkRule = 1;
    PVEAttackTargetList(const std::vector<Monster*>* monsters, const std::vector<Monster*>* other)
        : PVPAttackTargetList(monsters), otherList(other) {}
    void CollectAtkList() override;

private:
    const std::vector<Monster*>* otherList;
};

}  // namespace Quor
