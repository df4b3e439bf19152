#include "util/TSingleton.h"

#include <gtest/gtest.h>

namespace {

struct Counted : Util::TSingleton<Counted> {
    static inline int inits = 0;
    Counted* seenInInit = nullptr;
    void Init() override {
        ++inits;
        seenInInit = Instance();  // the partly set-up instance, not a second one
    }
};

}  // namespace

TEST(TSingletonTest, CreatesOnceAndAnewAfterDispose) {
    Counted* first = Counted::Instance();
    EXPECT_EQ(Counted::Instance(), first);
    EXPECT_EQ(Counted::inits, 1);
    EXPECT_EQ(first->seenInInit, first);

    first->Dispose();
    EXPECT_FALSE(Counted::HasInstance());
    Counted* second = Counted::Instance();
    EXPECT_EQ(Counted::inits, 2);
    EXPECT_TRUE(Counted::HasInstance());
    first->Dispose();  // already disposed: does not clear the new instance
    EXPECT_EQ(Counted::Instance(), second);
    Counted::ReleaseDisposed();
    second->Dispose();
    Counted::ReleaseDisposed();
}
