/*
 * Checks on a single thread how calls are queued and later run: Call stores a callback with its
 * argument, and Tick runs the stored tasks in posting order, including those added while it runs.
 * A task that throws or has no callback becomes one error line and doesn't hold up the ones behind
 * it. The ActionTask tests look at equality and hashing of single tasks without a queue.
 */
#include "engine/MainThreadCaller.h"

#include "common/LogCapture.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using Engine::MainThreadCaller;
using Host::LogType;

namespace {

// Supplies the callbacks. The log pointer is not owned and may be shared by several workers, so
// that its entries show the order of calls across them. Only Chain uses the caller, which can stay
// null otherwise.
struct Worker {
    std::vector<std::string>* log;
    std::string name;
    MainThreadCaller* caller = nullptr;

    void Run(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void RunText(std::string v) { log->push_back(name + ":" + v); }
    void Fail(int v) { throw Util::InvalidOperationException("failed " + std::to_string(v)); }
    // An int is no std::exception and carries no message, so the log line falls back to "Unknown
    // exception".
    void FailOddly(int) { throw 7; }
    // Posts the next step of a chain until `v` reaches 0.
    void Chain(int v) {
        log->push_back(name + ":" + std::to_string(v));
        if (v > 0) caller->Call(Act<int>(this, &Worker::Chain), v - 1);
    }
};

class MainThreadCallerTest : public testing::Test {
protected:
    Testing::LogCapture capture;
    MainThreadCaller caller;
    std::vector<std::string> log;
    // The workers keep the addresses of log and caller, which are therefore declared before them.
    Worker a{&log, "a", &caller};
    Worker b{&log, "b", &caller};
};

TEST_F(MainThreadCallerTest, TickRunsEachPostedTaskOnceInPostingOrder) {
    caller.Tick();  // nothing posted
    EXPECT_TRUE(capture.Lines().empty());

    caller.Call(Act<int>(&a, &Worker::Run), 1);
    caller.Call(Act<std::string>(&b, &Worker::RunText), std::string("two"));
    caller.Call(Act<int>(&a, &Worker::Run), 3);
    EXPECT_TRUE(log.empty());  // posting only queues
    caller.Tick();
    caller.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:two", "a:3"}));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(MainThreadCallerTest, FailingTaskIsLoggedOnceAndTheNextOnesRun) {
    caller.Call(Act<int>(&a, &Worker::Fail), 1);
    caller.Call(Act<int>(&a, &Worker::Run), 2);
    caller.Call(Act<int>(&a, &Worker::FailOddly), 3);
    caller.Call(Act<int>(), 4);  // no callback
    caller.Call(Act<int>(&b, &Worker::Run), 5);
    caller.Tick();

    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:5"}));
    EXPECT_EQ(
        capture.Texts(LogType::Error),
        (std::vector<std::string>{"MainThread Call Exception:failed 1", "MainThread Call Exception:Unknown exception",
                                  "MainThread Call Exception:Object reference not set to an instance of an object."}));
    // Counts lines of every type: the three errors are all that was logged, and the two good tasks
    // added nothing.
    EXPECT_EQ(capture.Lines().size(), 3u);
}

TEST_F(MainThreadCallerTest, TaskPostedByARunningTaskRunsInTheSameTick) {
    caller.Call(Act<int>(&a, &Worker::Chain), 2);
    caller.Call(Act<int>(&b, &Worker::Run), 9);
    caller.Tick();
    // The follow-up goes to the end of the queue and isn't run on the spot: "a:2" posts step 1
    // behind "b:9", and step 1 then posts step 0.
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:9", "a:1", "a:0"}));
    log.clear();
    caller.Tick();
    EXPECT_TRUE(log.empty());
}

TEST(ActionTaskTest, EqualWhenCallbackAndParameterAreEqual) {
    std::vector<std::string> log;
    Worker a{&log, "a"}, b{&log, "b"};
    using Task = MainThreadCaller::ActionTask<int>;
    const Task task(Act<int>(&a, &Worker::Run), 1);

    EXPECT_EQ(task, Task(Act<int>(&a, &Worker::Run), 1));  // callback built anew
    EXPECT_FALSE(task == Task(Act<int>(&a, &Worker::Run), 2));
    // Same method on another object, then another method on the same object: either difference
    // makes the callbacks unequal.
    EXPECT_FALSE(task == Task(Act<int>(&b, &Worker::Run), 1));
    EXPECT_FALSE(task == Task(Act<int>(&a, &Worker::Fail), 1));
    EXPECT_FALSE(task == Task(Act<int>(), 1));

    std::unordered_set<Task> set;
    set.insert(task);
    set.insert(Task(Act<int>(&a, &Worker::Run), 1));
    set.insert(Task(Act<int>(&a, &Worker::Run), 2));
    // The first two inserts are equal and collapse into one, which works only if equal tasks also
    // have equal hashes.
    EXPECT_EQ(set.size(), 2u);

    Task copy = task;
    copy.Invoke();
    EXPECT_EQ(log, std::vector<std::string>{"a:1"});
}

TEST(ActionTaskTest, HashCombinesCallbackAndParameterMissingOnesCountingZero) {
    std::vector<std::string> log;
    Worker a{&log, "a"};
    const Act<int> run(&a, &Worker::Run);
    EXPECT_EQ(MainThreadCaller::ActionTask<int>(run, 5).Hash(), (run.Hash() * 397u) ^ std::hash<int>()(5));
    // Without a callback the first part is 0 * 397, which leaves just the hash of the parameter.
    EXPECT_EQ(MainThreadCaller::ActionTask<int>(Act<int>(), 5).Hash(), std::hash<int>()(5));

    // Object arguments: a null parameter equals a null one and hashes as 0.
    struct Payload {
        int value;
    };
    struct Sink {
        void Take(const Payload*) {}
    } sink;
    using Task = MainThreadCaller::ActionTask<const Payload*>;
    const Act<const Payload*> take(&sink, &Sink::Take);
    const Payload p{1};
    EXPECT_EQ(Task(take, nullptr), Task(take, nullptr));
    EXPECT_FALSE(Task(take, nullptr) == Task(take, &p));
    EXPECT_EQ(Task(take, nullptr).Hash(), take.Hash() * 397u);
    EXPECT_EQ(Task(Act<const Payload*>(), nullptr).Hash(), 0u);
    // A pointer parameter is hashed by its address, not by the Payload it points to.
    EXPECT_EQ(Task(take, &p).Hash(), (take.Hash() * 397u) ^ std::hash<const Payload*>()(&p));
}

}  // namespace
