#pragma once
// The component set of one object: at most one component per exact type, kept in order of
// addition. Components live as long as the collection, so a pointer to one stays valid after it
// was removed or the set disposed (it is then simply no longer called).
#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/IClear.h"
#include "engine/battleworld/IUpdateRender.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

template <class T>
class ComponentCollection : public IClear {
public:
    explicit ComponentCollection(T* owner) : context(owner) {}
    ComponentCollection(const ComponentCollection&) = delete;
    ComponentCollection& operator=(const ComponentCollection&) = delete;

    // The component of exact type TC, created, initialised and enabled when absent (even when the
    // owner is disabled); its Start is not called here. Null once the set is disposed.
    template <class TC>
    TC* AddCtr() {
        if (isDispose) return nullptr;
        if (TC* present = GetCtrl<TC>()) return present;
        auto made = std::make_unique<TC>();
        TC* component = made.get();
        component->SetContext(context);
        component->Initial();
        component->SetEnable(true);
        ctrls.push_back(std::move(made));
        if constexpr (OverridesTick<TC>()) tickCtrls.push_back(component);
        if (auto* render = dynamic_cast<IUpdateRender*>(static_cast<BaseComponent<T>*>(component))) {
            updateCtrls.push_back({component, render});
        }
        if (auto* clear = dynamic_cast<IClear*>(static_cast<BaseComponent<T>*>(component))) {
            clearCtrls.push_back({component, clear});
        }
        return component;
    }

    // The first component whose exact type is TC (a subclass does not match), or null.
    template <class TC>
    TC* GetCtrl() const {
        if (isDispose) return nullptr;
        for (const auto& c : ctrls) {
            if (typeid(*c) == typeid(TC)) return static_cast<TC*>(c.get());
        }
        return nullptr;
    }

    // Disables and disposes the component of exact type TC and takes it out of the set.
    template <class TC>
    void RemoveCtrl() {
        if (isDispose) return;
        for (std::size_t i = 0; i < ctrls.size(); ++i) {
            if (typeid(*ctrls[i]) != typeid(TC)) continue;
            BaseComponent<T>* component = ctrls[i].get();
            component->SetEnable(false);
            component->Dispose();
            EraseEntryOf(tickCtrls, component, [](BaseComponent<T>* entry) { return entry; });
            EraseEntryOf(updateCtrls, component, [](const RenderEntry& entry) { return entry.component; });
            EraseEntryOf(clearCtrls, component, [](const ClearEntry& entry) { return entry.component; });
            // Kept alive: the caller may be one of its own hooks.
            removed.push_back(std::move(ctrls[i]));
            ctrls.erase(ctrls.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }

    int Count() const { return isDispose ? 0 : static_cast<int>(ctrls.size()); }

    void Enable() { SetAll(true); }
    void Disable() { SetAll(false); }

    // Start of every component, whatever its enable flag.
    void Start() {
        for (std::size_t i = 0; !isDispose && i < ctrls.size(); ++i) ctrls[i]->Start();
    }

    // Tick of every enabled component that has one of its own, in order of addition.
    virtual void Tick() {
        for (std::size_t i = 0; !isDispose && i < tickCtrls.size(); ++i) {
            if (tickCtrls[i]->Enable()) tickCtrls[i]->Tick();
        }
    }

    void Update(float delta) {
        for (std::size_t i = 0; !isDispose && i < updateCtrls.size(); ++i) {
            if (updateCtrls[i].component->Enable()) updateCtrls[i].render->Update(delta);
        }
    }

    // Clear of every component that implements IClear, whatever its enable flag.
    void Clear() override {
        for (std::size_t i = 0; !isDispose && i < clearCtrls.size(); ++i) clearCtrls[i].clear->Clear();
    }

    // Each component disabled (its OnDisable when it was enabled), then disposed; the set is then
    // empty for good.
    virtual void Dispose() {
        if (isDispose) return;
        for (std::size_t i = 0; i < ctrls.size(); ++i) {
            ctrls[i]->SetEnable(false);
            ctrls[i]->Dispose();
        }
        isDispose = true;
        tickCtrls.clear();
        updateCtrls.clear();
        clearCtrls.clear();
    }
    bool IsDispose() const { return isDispose; }

private:
    struct RenderEntry {
        BaseComponent<T>* component;
        IUpdateRender* render;
    };
    struct ClearEntry {
        BaseComponent<T>* component;
        IClear* clear;
    };

    // Whether TC, or a class between it and BaseComponent, declares Tick. One that does not would only
    // run the empty base Tick, so a logic frame passes it by without touching it. Unknown (Tick not
    // named plainly): counted as ticking.
    template <class TC>
    static constexpr bool OverridesTick() {
        if constexpr (requires { &TC::Tick; }) {
            return !std::is_same_v<decltype(&TC::Tick), void (BaseComponent<T>::*)()>;
        } else {
            return true;
        }
    }

    void SetAll(bool value) {
        for (std::size_t i = 0; !isDispose && i < ctrls.size(); ++i) ctrls[i]->SetEnable(value);
    }

    // Takes out the first entry of `list` that stands for `component`.
    template <class List, class ComponentOf>
    static void EraseEntryOf(List& list, const BaseComponent<T>* component, ComponentOf componentOf) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& entry) { return componentOf(entry) == component; });
        if (it != list.end()) list.erase(it);
    }

    // What a logic frame reads of every object, first: it shares the owner's first cache line.
    std::vector<BaseComponent<T>*> tickCtrls;  // the members of ctrls with a Tick of their own
    bool isDispose = false;
    T* context;
    std::vector<std::unique_ptr<BaseComponent<T>>> ctrls;    // owned, in order of addition
    std::vector<RenderEntry> updateCtrls;                    // the members of ctrls with a render update
    std::vector<ClearEntry> clearCtrls;                      // the members of ctrls that clear, found once
    std::vector<std::unique_ptr<BaseComponent<T>>> removed;  // removed ones, freed with the set
};

}  // namespace Engine
