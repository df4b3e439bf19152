#pragma once
// The battle entities of one kind, one list per camp. Creations, deletions and recycling requested
// while the lists are walked are applied at fixed points of the tick (CheckList), so a camp list
// never changes under a walk. Deletions are recorded so that a rollback can bring them back, and
// entities created at or after the landing frame are taken out again; recycling is final.
//
// Ownership: the collection owns every entity it ever constructed, until it is destroyed. Camp
// lists, pools, queues and the deletion history hold plain pointers into that set, so a pointer
// to an entity stays valid for the life of its collection (after Dispose it is a disposed object).
#include "engine/EngineLogger.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/SnapshotRecorder.h"
#include "util/Delegate.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

// (item, add): add is true when the entity entered a camp list, false when it left the live set.
using ChangeAction = Util::MulticastDelegate<void(BaseEntity*, bool)>;

namespace detail {

// A first-in first-out queue over a reused array: no allocation once it has grown to its peak.
template <class P>
class Fifo {
public:
    void Push(P item) { items.push_back(item); }
    // The oldest item, or null when empty.
    P Pop() {
        if (head >= items.size()) return nullptr;
        P item = items[head++];
        if (head == items.size()) {
            items.clear();
            head = 0;
        } else if (head >= 64 && head * 2 >= items.size()) {
            items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
        return item;
    }
    bool Empty() const { return head >= items.size(); }
    int Size() const { return static_cast<int>(items.size() - head); }
    void Clear() {
        items.clear();
        head = 0;
    }
    template <class F>
    void ForEach(F&& f) const {
        for (std::size_t i = head; i < items.size(); ++i) f(items[i]);
    }

private:
    std::vector<P> items;
    std::size_t head = 0;
};

}  // namespace detail

template <class T>
class EntityCollection {
    static_assert(std::is_base_of_v<BaseEntity, T>, "EntityCollection holds battle entities");

public:
    // `campCount` empty camp lists (none when <= 0). A subclass whose OnInit does something calls
    // it at the end of its own constructor: the base constructor cannot reach the subclass's hook.
    EntityCollection(int campCount, bool sortInstanceId) : isSortInstanceId(sortInstanceId) {
        if (campCount > 0) entities.resize(static_cast<std::size_t>(campCount));
        delRecorder.Reserve(64);
    }
    virtual ~EntityCollection() {
        if (!isDispose) DisposeEntities();
    }
    EntityCollection(const EntityCollection&) = delete;
    EntityCollection& operator=(const EntityCollection&) = delete;

    ChangeAction OnChangeAction;

    void InvokeChange(T* item, bool add) {
        if (OnChangeAction) OnChangeAction(item, add);
    }

    int CampCount() const { return static_cast<int>(entities.size()); }
    bool IsDispose() const { return isDispose; }

    // A pooled entity of that configuration id, or a new one; camp and instance id set and
    // enabled. Listed (and reported) now with immediatelyAdd, else at the next CheckList. Null
    // for a camp outside the camp lists (logged) or after Dispose.
    T* Create(int id, int campType, bool immediatelyAdd) {
        if (isDispose || !CheckCamp(campType)) return nullptr;
        int newId;
        if (instanceId == INT_MAX) {
            newId = 0;
        } else {
            newId = ++instanceId;
        }
        T* entity = GetPoolEntity(id);
        entity->SetCamp(campType);
        entity->SetInstanceId(newId);
        entity->poolState = BaseEntity::PoolState::Live;
        entity->SetEnable(true);
        if (immediatelyAdd) {
            List(entity, campType);
            InvokeChange(entity, true);
        } else {
            creQueue.push_back(entity);
        }
        return entity;
    }

    // Removal that a rollback can undo. A second request for the same entity, or one for an
    // entity that is not a live entity of this collection, is logged and ignored.
    void Delete(T* item) {
        if (isDispose || !CheckLive(item, "Delete")) return;
        delList.push_back(item);
        delRecorder.Take(BattleEntity::CurrentFrameRate(), item);
        item->poolState = BaseEntity::PoolState::Deleted;
        item->SetEnable(false);
        InvokeChange(item, false);
        OnDelete(item);
    }

    // Final removal (not recorded): now with immediatelyRemove, else at the next CheckList. The
    // same checks as Delete.
    void Recycle(T* item, bool immediatelyRemove) {
        if (isDispose || !CheckLive(item, "Recycle")) return;
        if (immediatelyRemove) {
            RemoveFromCampList(item);
            OnRecycle(item);
        } else {
            item->poolState = BaseEntity::PoolState::Recycled;
            item->SetEnable(false);
            recyQueue.push_back(item);
        }
        InvokeChange(item, false);
    }

    void DeleteAll(int campType) {
        if (isDispose || !CheckCamp(campType)) return;
        auto& list = entities[static_cast<std::size_t>(campType)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->Enable()) Delete(list[i]);
        }
        if (!list.empty()) OnDeleteAll(campType);
    }

    // Builds `count` entities of that id ahead of time, straight into the pool; the last one built.
    T* Precache(int id, int count) {
        if (isDispose) return nullptr;
        T* last = nullptr;
        for (int i = 0; i < count; ++i) {
            last = ConstructEntity(id);
            last->SetCamp(0);
            last->SetEnable(true);
            last->OnPreload();
            OnRecycle(last);
        }
        return last;
    }

    // One logic frame: pending changes, every entity of every camp (enabled or not), pending
    // changes again.
    void Tick() {
        if (isDispose) return;
        OnTick();
        if (IsEmpty()) return;  // an actor's empty state and skill collections, every frame
        CheckList();
        for (std::size_t camp = 0; camp < entities.size(); ++camp) {
            auto& list = entities[camp];
            for (std::size_t i = 0; i < list.size(); ++i) list[i]->Tick();
        }
        CheckList();
    }

    // Whether the collection ever built an entity; one that did not holds and queues none.
    bool EverBuilt() const { return !owned.empty(); }
    // A flag of the owner's that turns true once the collection builds (or, for a derived one, keeps)
    // anything to roll back; it never turns false again. Lets an owner pass empty collections by.
    void SetBuiltMark(bool* mark) {
        builtMark_ = mark;
        if (mark && EverBuilt()) *mark = true;
    }

    // One rollback step; the battle frame already stands at the landing frame L.
    void Rollback() {
        if (isDispose) return;
        // Most collections an actor carries (its skill slots, often its states) hold nothing: every step
        // below would find nothing to do, and a rollback runs this for every actor at every frame.
        if (IsEmpty()) {
            OnRollback();
            return;
        }
        CheckList();
        const int landing = BattleEntity::CurrentFrameRate();
        // Entities that started at L or later are taken out; re-simulation hands out their ids again.
        for (std::size_t camp = 0; camp < entities.size(); ++camp) {
            auto& list = entities[camp];
            for (std::size_t i = 0; i < list.size(); ++i) {
                T* entity = list[i];
                if (entity->poolState != BaseEntity::PoolState::Live || entity->startFrameRate < landing) continue;
                LowerInstanceId();
                Recycle(entity, false);
            }
        }
        // Deleted entities that started at L or later go straight back to the pool, unreported.
        delRecQueue.clear();
        for (int i = 0; i < delRecorder.Count(); ++i) {
            const auto item = delRecorder.Get(i);
            if (item.Value->startFrameRate >= landing) delRecQueue.push_back(item);
        }
        for (const auto& item : delRecQueue) {
            LowerInstanceId();
            delRecorder.Remove(item);
            PushPool(item.Value);
        }
        delRecQueue.clear();
        CheckRecycleList();
        // Deletions at L or later come back.
        delRecorder.RollbackValues(landing, [this](int, T* entity) { OnRevertDelete(entity); });
        UpdateDeletedEntities();
        OnRollback();
        // Resolved on T: a type that knows when its step is idle says so (see QuietRollbackStep).
        const BattleEntity* world = BattleEntity::Instance();
        const bool finalStep = !world || world->IsFinalRollbackStep();
        for (std::size_t camp = 0; camp < entities.size(); ++camp) {
            auto& list = entities[camp];
            for (std::size_t i = 0; i < list.size(); ++i) {
                T* entity = list[i];
                if (!entity->QuietRollbackStep(landing, finalStep)) entity->Rollback();
            }
        }
    }

    // Render update of every listed entity (only enabled ones do anything).
    virtual void Update(float delta) {
        if (isDispose) return;
        for (std::size_t camp = 0; camp < entities.size(); ++camp) {
            auto& list = entities[camp];
            for (std::size_t i = 0; i < list.size(); ++i) list[i]->Update(delta);
        }
    }

    // Everything back to the pools, including entities still waiting for creation; no change
    // callbacks.
    void Clear() {
        if (isDispose) return;
        // Nothing ever built (an actor's skill slots, often its states): nothing is listed, queued or
        // pooled, and only the subclass's own state may need clearing. Pooling an actor clears these.
        if (!EverBuilt()) {
            OnClear();
            return;
        }
        CheckRecycleList();
        CheckDeleteList();
        for (int i = 0; i < delRecorder.Count(); ++i) {
            T* entity = delRecorder.Get(i).Value;
            entity->SetEnable(false);
            PushPool(entity);
        }
        for (auto& list : entities) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                list[i]->listed = false;
                list[i]->SetEnable(false);
                PushPool(list[i]);
            }
            list.clear();
        }
        index_.Clear();
        for (T* entity : creQueue) {
            if (entity->poolState != BaseEntity::PoolState::Live || entity->listed) continue;
            entity->SetEnable(false);
            PushPool(entity);
        }
        rollDelQueue.clear();
        rollDelCamp.clear();
        delRecorder.Clear();
        creQueue.clear();
        OnClear();
    }

    virtual void Dispose() {
        if (isDispose) return;
        DisposeEntities();
        OnDispose();
    }

    // The live camp list itself, or null (logged) for an index outside the camp lists.
    const std::vector<T*>* GetEntities(int campType) const {
        if (!CheckCamp(campType)) return nullptr;
        return &entities[static_cast<std::size_t>(campType)];
    }
    std::vector<T*> GetAllEntities() const {
        std::vector<T*> all;
        for (const auto& list : entities) all.insert(all.end(), list.begin(), list.end());
        return all;
    }
    // Entities in all camp lists, enabled or not.
    int Count() const {
        int count = 0;
        for (const auto& list : entities) count += static_cast<int>(list.size());
        return count;
    }
    // False (and `list` emptied) when the camp list is empty; otherwise its enabled entities.
    bool GetActiveEntities(int campType, std::vector<T*>& list) const {
        list.clear();
        return GetActiveEntitiesRef(campType, list);
    }
    // False and `list` untouched when the camp list is empty; otherwise it is refilled.
    bool GetActiveEntitiesRef(int campType, std::vector<T*>& list) const {
        const auto* camp = GetEntities(campType);
        if (!camp || camp->empty()) return false;
        list.clear();
        for (T* entity : *camp) {
            if (entity->Enable()) list.push_back(entity);
        }
        return true;
    }
    // The first enabled entity of the camp list with that instance id, or null; constant time unless
    // several listed entities of the camp share the id.
    T* FindActiveEntityByInstanceId(int campType, int id) const {
        // Every command line on an entity comes here: the common case stays small enough to inline, the
        // logging of a bad camp and the walk for a shared id are out of line.
        if (static_cast<unsigned>(campType) < entities.size()) [[likely]] {
            const detail::InstanceIndex::Hit hit = index_.Find(campType, id);
            if (!hit.ambiguous) [[likely]] {
                T* entity = static_cast<T*>(hit.entity);
                return entity && entity->Enable() ? entity : nullptr;
            }
        }
        return FindSharedInstanceId(campType, id);
    }
    T* FindActiveEntity(int campType, int id) const {
        const auto* camp = GetEntities(campType);
        if (!camp) return nullptr;
        for (T* entity : *camp) {
            if (entity->Enable() && entity->Id() == id) return entity;
        }
        return nullptr;
    }
    bool FindActiveEntities(int campType, int id, std::vector<T*>& list) const {
        list.clear();
        const auto* camp = GetEntities(campType);
        if (!camp || camp->empty()) return false;
        for (T* entity : *camp) {
            if (entity->Enable() && entity->Id() == id) list.push_back(entity);
        }
        return true;
    }
    int GetActiveCount(int campType, int id) const {
        const auto* camp = GetEntities(campType);
        if (!camp) return 0;
        int count = 0;
        for (T* entity : *camp) count += entity->Enable() && entity->Id() == id ? 1 : 0;
        return count;
    }
    int GetCampActiveCount(int campType) const {
        const auto* camp = GetEntities(campType);
        if (!camp) return 0;
        int count = 0;
        for (T* entity : *camp) count += entity->Enable() ? 1 : 0;
        return count;
    }
    // Camps 0 and 1 only.
    int GetCampActiveCount() const {
        int count = 0;
        for (int camp = 0; camp < 2 && camp < CampCount(); ++camp) count += GetCampActiveCount(camp);
        return count;
    }
    bool IsInEntityList(const T* item) const {
        for (const auto& list : entities) {
            if (std::find(list.begin(), list.end(), item) != list.end()) return true;
        }
        return false;
    }
    void CheckLogicUnknownError(const T* item, const std::string& error) const {
        if (!item) return;
        if (IsInEntityList(item) || item->Enable()) {
            EngineLogger::LogErrorFormat("CheckLogicUnknownError:{0},Enable:{1},Item:{2}", error, item->Enable(),
                                         item->ToString());
        }
    }

    // The deletion history: (frame of the deletion, entity) in deletion order.
    const SnapshotRecorder<T*>& DeleteRecorder() const { return delRecorder; }
    // Entities waiting in the pool of a configuration id.
    int PooledCount(int id) const {
        auto it = pools.find(id);
        return it == pools.end() ? 0 : it->second.Size();
    }

protected:
    virtual void OnInit() {}
    virtual void OnTick() {}
    virtual void OnRollback() {}
    void MarkBuilt() {
        if (builtMark_) *builtMark_ = true;
    }
    // A new entity of the collection's kind, owned by the collection. An override that needs
    // extra set-up calls this one first.
    virtual T* ConstructEntity(int id) {
        MarkBuilt();
        owned.push_back(std::make_unique<T>());
        T* entity = owned.back().get();
        entity->collection = this;
        entity->index_ = &index_;
        entity->Initial();
        entity->InitId(id);
        return entity;
    }
    virtual void OnDelete(T* /*item*/) {}
    virtual void OnDeleteAll(int /*campType*/) {}
    virtual void OnClear() {}
    virtual void OnDispose() {}

private:
    // A camp outside the lists (logged), or an id several listed entities of the camp share: the walk
    // of the list, which settles the index's slot for that id.
    [[gnu::noinline]] T* FindSharedInstanceId(int campType, int id) const {
        const auto* camp = GetEntities(campType);
        if (!camp) return nullptr;
        T* found = nullptr;
        T* last = nullptr;
        int matches = 0;
        for (T* entity : *camp) {
            if (entity->InstanceId() != id) continue;
            ++matches;
            last = entity;
            if (!found && entity->Enable()) found = entity;
        }
        index_.Settle(campType, id, matches, last);
        return found;
    }

    static int ServerFrame() {
        const BattleEntity* world = BattleEntity::Instance();
        return world ? world->ServerFrameRate() : 0;
    }

    bool CheckCamp(int campType) const {
        if (campType >= 0 && campType < CampCount()) return true;
        EngineLogger::LogErrorFormat("campType error:{0}", campType);
        return false;
    }

    bool CheckLive(const T* item, const char* what) const {
        if (!item) return false;
        if (item->collection == this && item->poolState == BaseEntity::PoolState::Live && !item->IsDispose()) {
            return true;
        }
        EngineLogger::LogErrorFormat("{0} ignored, not a live entity of this collection:{1}", what, item->ToString());
        return false;
    }

    bool IsEmpty() const {
        // Nothing ever built (most skill and state collections): nothing can be listed or queued.
        if (!EverBuilt()) return true;
        if (!creQueue.empty() || !delList.empty() || !recyQueue.empty() || delRecorder.Count() != 0) return false;
        for (const auto& list : entities)
            if (!list.empty()) return false;
        return true;
    }

    void LowerInstanceId() {
        if (instanceId != INT_MIN) --instanceId;
    }

    T* GetPoolEntity(int id) {
        auto it = pools.find(id);
        if (it != pools.end()) {
            if (T* pooled = it->second.Pop()) return pooled;
        }
        return ConstructEntity(id);
    }

    void RemoveFromCampList(T* item) {
        if (!item->listed) return;
        item->listed = false;
        const int camp = item->listedCamp;
        index_.Remove(item, camp, item->InstanceId());
        if (camp >= 0 && camp < CampCount()) EraseFrom(entities[static_cast<std::size_t>(camp)], item);
    }
    void List(T* entity, int camp) {
        entities[static_cast<std::size_t>(camp)].push_back(entity);
        entity->listed = true;
        entity->listedCamp = camp;
        index_.Add(entity, camp, entity->InstanceId());
    }
    static bool EraseFrom(std::vector<T*>& list, T* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }

    // Disabled and pooled, histories emptied; an entity already in its pool is not pooled again.
    void OnRecycle(T* entity) {
        entity->SetEnable(false);
        PushPool(entity);
    }
    void PushPool(T* entity) {
        if (entity->poolState == BaseEntity::PoolState::Pooled) return;
        entity->poolState = BaseEntity::PoolState::Pooled;
        entity->Clear();
        pools[entity->Id()].Push(entity);
    }

    void CheckList() {
        CheckDeleteList();
        CheckRecycleList();
        CheckCreateList();
    }
    void CheckDeleteList() {
        if (delList.empty()) return;
        RemoveFromCampLists(delList);
        delList.clear();
        CheckOverdueEntities();
    }
    void CheckRecycleList() {
        if (recyQueue.empty()) return;
        RemoveFromCampLists(recyQueue);
        for (std::size_t i = 0; i < recyQueue.size(); ++i) PushPool(recyQueue[i]);
        recyQueue.clear();
    }
    // RemoveFromCampList for each of them, with one pass over each camp list they leave instead of a
    // search and a shift per entity: a crowded lane turns over several entities in a frame.
    void RemoveFromCampLists(const std::vector<T*>& items) {
        if (items.size() == 1) {
            RemoveFromCampList(items[0]);
            return;
        }
        std::uint64_t camps = 0;  // the lists to compact, camps 0 to 63
        bool wide = false;        // a camp beyond those
        for (T* item : items) {
            if (!item->listed) continue;
            item->listed = false;
            const int camp = item->listedCamp;
            index_.Remove(item, camp, item->InstanceId());
            if (camp < 0 || camp >= CampCount()) continue;
            if (camp < 64) {
                camps |= std::uint64_t{1} << camp;
            } else {
                wide = true;
            }
        }
        // A listed entity is exactly one that is flagged so: the unflagged ones are those just taken out.
        for (std::size_t camp = 0; camp < entities.size(); ++camp) {
            if (camp < 64 ? ((camps >> camp) & 1u) == 0 : !wide) continue;
            std::erase_if(entities[camp], [](const T* entity) { return !entity->listed; });
        }
    }
    void CheckCreateList() {
        for (std::size_t i = 0; i < creQueue.size(); ++i) {
            T* entity = creQueue[i];
            // Deleted or recycled while waiting, or already listed through a second request.
            if (entity->poolState != BaseEntity::PoolState::Live || entity->listed) continue;
            List(entity, entity->CampType());
            InvokeChange(entity, true);
        }
        creQueue.clear();
    }
    // Deletions that ended before the last server-confirmed frame can no longer be rolled back.
    void CheckOverdueEntities() {
        if (delRecorder.Count() < 6) return;
        const int serverFrame = ServerFrame();
        delRecQueue.clear();
        for (int i = 0; i < delRecorder.Count(); ++i) {
            const auto item = delRecorder.Get(i);
            if (item.Value->EndFrameRate() < serverFrame) delRecQueue.push_back(item);
        }
        for (const auto& item : delRecQueue) {
            delRecorder.Remove(item);
            PushPool(item.Value);
        }
        delRecQueue.clear();
    }

    void OnRevertDelete(T* entity) {
        const int camp = entity->CampType();
        if (camp < 0 || camp >= CampCount()) {
            EngineLogger::LogErrorFormat("campType error:{0}", camp);
            PushPool(entity);
            return;
        }
        entity->poolState = BaseEntity::PoolState::Live;
        entity->SetEnable(true);
        List(entity, camp);
        rollDelQueue.push_back(entity);
        if (std::find(rollDelCamp.begin(), rollDelCamp.end(), camp) == rollDelCamp.end()) rollDelCamp.push_back(camp);
    }
    void UpdateDeletedEntities() {
        if (rollDelQueue.empty()) return;
        if (isSortInstanceId) {
            // Insertion sort: the list is in order but for the few entities appended at its end,
            // so this is close to linear, and it needs no buffer.
            for (int camp : rollDelCamp) {
                auto& list = entities[static_cast<std::size_t>(camp)];
                for (std::size_t i = 1; i < list.size(); ++i) {
                    T* entity = list[i];
                    std::size_t j = i;
                    for (; j > 0 && list[j - 1]->InstanceId() > entity->InstanceId(); --j) list[j] = list[j - 1];
                    list[j] = entity;
                }
            }
        }
        for (std::size_t i = 0; i < rollDelQueue.size(); ++i) InvokeChange(rollDelQueue[i], true);
        rollDelQueue.clear();
        rollDelCamp.clear();
    }

    void DisposeEntities() {
        CheckRecycleList();
        CheckDeleteList();
        for (auto& [id, pool] : pools) pool.ForEach([](T* entity) { entity->Dispose(); });
        for (int i = 0; i < delRecorder.Count(); ++i) delRecorder.Get(i).Value->Dispose();
        for (auto& list : entities) {
            for (std::size_t i = 0; i < list.size(); ++i) list[i]->Dispose();
            list.clear();
        }
        index_.Clear();
        // Whatever is left, entities still waiting for creation among them.
        for (auto& entity : owned) entity->Dispose();
        isDispose = true;
        pools.clear();
        entities.clear();
        delList.clear();
        recyQueue.clear();
        creQueue.clear();
        rollDelQueue.clear();
        rollDelCamp.clear();
        delRecorder.Clear();
    }

    int instanceId = 0;
    std::vector<std::unique_ptr<T>> owned;  // every entity ever constructed, until destruction
    bool* builtMark_ = nullptr;             // the owner's, see SetBuiltMark
    std::map<int, detail::Fifo<T*>> pools;  // by configuration id, oldest first
    std::vector<std::vector<T*>> entities;  // one list per camp; list order is tick order
    std::vector<T*> creQueue;
    std::vector<T*> delList;
    std::vector<T*> recyQueue;
    std::vector<T*> rollDelQueue;
    std::vector<int> rollDelCamp;
    SnapshotRecorder<T*> delRecorder{true};
    std::vector<SnapshotItem<T*>> delRecQueue;
    mutable detail::InstanceIndex index_;  // the camp lists by instance id; a lookup may settle a shared id
    bool isSortInstanceId;
    bool isDispose = false;
};

}  // namespace Engine
