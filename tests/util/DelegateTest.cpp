/*
 * Checks that single delegates compare by what they call, and that multicast delegates run their
 * members in the order they were combined. Equality comes first because removal depends on it: a
 * caller removes a member by building an equal delegate anew, not by keeping the old one. The
 * later tests use this to take out one of two equal members and to change a list while it is
 * running.
 */
#include "util/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes its name and the method called into a log it does not own, so one log shows both which
// object ran and in what order.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void OnA() { log->push_back(name + ".A"); }
    void OnB() { log->push_back(name + ".B"); }
    int Twice(int v) const { return v * 2; }
};

// Not reset between tests. The expected 1 holds because FreeFunction is invoked once; the
// comparisons only take its address.
int g_calls = 0;
void FreeFunction() { ++g_calls; }

}  // namespace

TEST(DelegateTest, EqualityIsTargetPlusFunction) {
    std::vector<std::string> log;
    Recorder r1{&log, "r1"}, r2{&log, "r2"};
    const Act<> a1(&r1, &Recorder::OnA);
    EXPECT_EQ(a1, Act<>(&r1, &Recorder::OnA));  // built anew: still equal
    EXPECT_FALSE(a1 == Act<>(&r1, &Recorder::OnB));
    EXPECT_FALSE(a1 == Act<>(&r2, &Recorder::OnA));
    EXPECT_EQ(a1.Hash(), Act<>(&r1, &Recorder::OnA).Hash());
    EXPECT_EQ(Act<>(&FreeFunction), Act<>(&FreeFunction));
    EXPECT_TRUE(Act<>() == nullptr);
    EXPECT_FALSE(a1 == Act<>());

    a1();
    (Act<>(&FreeFunction))();
    EXPECT_EQ(log, std::vector<std::string>{"r1.A"});
    EXPECT_EQ(g_calls, 1);

    const Fn<int, int> twice(&r1, &Recorder::Twice);
    EXPECT_EQ(twice(21), 42);
}

// A lambda has no equality of its own, so Bind is given an owner to stand for it. d1 and d2 share
// the owner and the captured pointer and are equal; with the owner &other the same lambda is a
// different delegate.
TEST(DelegateTest, BoundCallableKeepsIdentityOfOwnerAndCapture) {
    int count = 0;
    int* counter = &count;
    auto inc = [counter]() { ++*counter; };
    const auto d1 = Act<>::Bind(&count, inc);
    const auto d2 = Act<>::Bind(&count, inc);
    d1();
    d2();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(d1, d2);
    int other = 0;
    EXPECT_FALSE(d1 == Act<>::Bind(&other, inc));
}

TEST(DelegateTest, MulticastRunsInOrderAndRemovesLastEqual) {
    std::vector<std::string> log;
    Recorder r{&log, "r"};
    Util::MulticastDelegate<void()> multi;
    multi.Combine(Act<>(&r, &Recorder::OnA));
    multi.Combine(Act<>(&r, &Recorder::OnB));
    multi.Combine(Act<>(&r, &Recorder::OnA));
    multi();
    EXPECT_EQ(log, (std::vector<std::string>{"r.A", "r.B", "r.A"}));

    log.clear();
    // From A, B, A the last A goes and leaves A, B. Removing the first one instead would leave B,
    // A, which the log would show.
    EXPECT_TRUE(multi.Remove(Act<>(&r, &Recorder::OnA)));  // the last-combined one goes
    multi();
    EXPECT_EQ(log, (std::vector<std::string>{"r.A", "r.B"}));
    EXPECT_TRUE(multi.Remove(Act<>(&r, &Recorder::OnA)));
    EXPECT_TRUE(multi.Remove(Act<>(&r, &Recorder::OnB)));
    EXPECT_TRUE(multi.empty());
    EXPECT_FALSE(multi.Remove(Act<>(&r, &Recorder::OnB)));
}

TEST(DelegateTest, MulticastResultIsTheLastMembers) {
    Util::MulticastDelegate<int()> multi;
    // With no members there is no result to pass on, so the return type's zero value comes back.
    EXPECT_EQ(multi(), 0);
    multi.Combine(Fn<int>([]() { return 1; }));
    multi.Combine(Fn<int>([]() { return 2; }));
    EXPECT_EQ(multi(), 2);
}

// Run takes itself out and puts itself back while the list is being called. The running call must
// keep to the members it started with: if it picked up the new entry, Run would be called again
// and calls would pass 1. Afterwards the list holds one entry again, so the second call brings the
// count to 2.
TEST(DelegateTest, ChangesDuringInvocationApplyToTheNextOne) {
    struct SelfRemover {
        Util::MulticastDelegate<void()>* multi;
        int calls = 0;
        void Run() {
            ++calls;
            multi->Remove(Act<>(this, &SelfRemover::Run));
            multi->Combine(Act<>(this, &SelfRemover::Run));
        }
    };
    Util::MulticastDelegate<void()> multi;
    SelfRemover s{&multi};
    multi.Combine(Act<>(&s, &SelfRemover::Run));
    multi();
    EXPECT_EQ(s.calls, 1);
    multi();
    EXPECT_EQ(s.calls, 2);
}
