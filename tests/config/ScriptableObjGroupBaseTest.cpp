/*
 * Checks that the registry makes one instance per cache type, and that disposing them all calls
 * Dispose on the cache and leaves the registry empty.
 */
#include "config/ScriptableObjGroupBase.h"

#include <gtest/gtest.h>

namespace {

struct CountingCache : Engine::ScriptableObjGroupBase {
    // Static, so the count can still be read once the registry has been emptied; the test resets
    // it by hand.
    static inline int disposed = 0;
    void UnLoad() override {}
    void Dispose() override { ++disposed; }
};

TEST(ScriptableObjGroupBaseTest, DisposeAllDisposesEveryCacheAndEmptiesTheRegistry) {
    // The size check below expects exactly one entry, so the registry must start empty.
    Engine::ScriptableObjGroupBase::DisposeAll();
    CountingCache::disposed = 0;
    auto* cache = Engine::ScriptableObjGroupBase::Instance<CountingCache>();
    EXPECT_EQ(Engine::ScriptableObjGroupBase::Instance<CountingCache>(), cache);
    EXPECT_EQ(Engine::ScriptableObjGroupBase::dicConfigData().size(), 1u);
    Engine::ScriptableObjGroupBase::DisposeAll();
    EXPECT_EQ(CountingCache::disposed, 1);
    EXPECT_TRUE(Engine::ScriptableObjGroupBase::dicConfigData().empty());
    Engine::ScriptableObjGroupBase::DisposeAll();  // nothing left to dispose
    EXPECT_EQ(CountingCache::disposed, 1);
}

}  // namespace
