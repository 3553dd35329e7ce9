// One operation at a time: what arrives while an operation's message loop runs waits for its end,
// in the order it came; a pause of an operation lets others in, whichever way that operation came
// in; a refusal lets what waits run and equal refusals show once; run events never wait; one
// close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Operations.h"

namespace {

class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOperations(); }
    void TearDown() override { ResetOperations(); }
    // An operation that writes its name, then what its body does, then its end.
    std::function<void()> Op(const std::string& name, std::function<void()> body = {})
    {
        return [this, name, body] {
            log += name + "(";
            if (body) body();
            log += ")";
        };
    }
    std::string log;
};

TEST_F(OperationsTest, WhatArrivesInsideAnOperationRunsAfterItInTheOrderItCame)
{
    EXPECT_FALSE(OperationGateClosed());
    // The first operation's question dispatches three arrivals; the second of them, run later,
    // has a question of its own that dispatches a fourth.
    const bool ranNow = RunOrQueueOperation(Op("start", [this] {
        OperationScope question;
        EXPECT_TRUE(OperationGateClosed());
        EXPECT_FALSE(RunOrQueueOperation(Op("halt")));
        EXPECT_FALSE(RunOrQueueOperation(Op("load", [this] {
            OperationScope message;
            EXPECT_FALSE(RunOrQueueOperation(Op("finish")));
        })));
        EXPECT_FALSE(RunOrQueueOperation(Op("erase")));
        EXPECT_EQ(QueuedOperations(), 3u);
    }));
    EXPECT_TRUE(ranNow);
    EXPECT_EQ(log, "start()halt()load()erase()finish()");
    EXPECT_EQ(QueuedOperations(), 0u);
    EXPECT_FALSE(OperationGateClosed());
}

TEST_F(OperationsTest, APauseLetsTheQueueAndNewArrivalsRunButAQuestionInsideItDoesNot)
{
    RunOrQueueOperation(Op("file", [this] {
        {
            OperationScope question;
            RunOrQueueOperation(Op("waiting"));
        }
        // Still inside the file: the gate stays closed after its question.
        EXPECT_EQ(log, "file(");
        EXPECT_TRUE(OperationGateClosed());
        {
            OperationPause delay;
            EXPECT_EQ(log, "file(waiting()");
            EXPECT_FALSE(OperationGateClosed());
            EXPECT_TRUE(RunOrQueueOperation(Op("halt", [this] {
                OperationScope message;
                EXPECT_TRUE(OperationGateClosed());
                EXPECT_FALSE(RunOrQueueOperation(Op("cont")));
            })));
            // The arrival inside the message ran when the message's operation had ended, still
            // inside the pause.
            EXPECT_EQ(log, "file(waiting()halt()cont()");
        }
        EXPECT_TRUE(OperationGateClosed());
        RunOrQueueOperation(Op("after"));
    }));
    EXPECT_EQ(log, "file(waiting()halt()cont())after()");
}

TEST_F(OperationsTest, AScopeOutsideAnyOperationHoldsArrivalsUntilItEnds)
{
    // A message shown while nothing runs (at the start-up) lets nothing in either.
    {
        OperationScope message;
        RunOrQueueOperation(Op("start"));
        EXPECT_EQ(log, "");
    }
    EXPECT_EQ(log, "start()");
}

TEST_F(OperationsTest, APauseOfAnOperationThatRanFromTheQueueLetsTheQueueIn)
{
    // The close's wait for the halted runs, itself queued behind a refusal's message: what came
    // after it runs inside the wait, not after it.
    RunOrQueueOperation(Op("cont", [this] {
        OperationScope message;
        RunOrQueueOperation(Op("close", [this] {
            OperationPause wait;
            EXPECT_EQ(log, "cont()close(erase()");
        }));
        RunOrQueueOperation(Op("erase"));
    }));
    EXPECT_EQ(log, "cont()close(erase())");
}

TEST_F(OperationsTest, ARunEventRunsInsideAQuestionAndItsRunEndGoesBeforeWhatWaits)
{
    RunOrQueueOperation(Op("cont", [this] {
        OperationScope message;
        RunOrQueueOperation(Op("startall"));
        RunRunEvent([this] {
            log += "finish";
            QueueRunEndOperation(Op("save"));
        });
        EXPECT_EQ(log, "cont(finish");
    }));
    EXPECT_EQ(log, "cont(finish)save()startall()");
}

TEST_F(OperationsTest, AStartRunsThePendingRunEndsBeforeItGoesOn)
{
    RunOrQueueOperation(Op("start", [this] {
        {
            OperationScope question;
            RunRunEvent([this] { QueueRunEndOperation(Op("save")); });
        }
        RunPendingRunEnds();
        log += "erase";
    }));
    EXPECT_EQ(log, "start(save()erase)");
}

TEST_F(OperationsTest, EqualRefusalsShowOnceAndAHaltBehindThemRunsWhileTheFirstShows)
{
    int shown = 0;
    auto refused = [&](const std::string& text) {
        return Op("refused", [&, text] { RunRefusal(text, [&] { ++shown; log += "[" + text; }); });
    };
    RunOrQueueOperation(Op("run", [&] {
        OperationScope question;
        for (int i = 0; i < 5; ++i) RunOrQueueOperation(refused("running"));
        RunOrQueueOperation(Op("halt"));
    }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CollapsedRefusals(), 4u);
    EXPECT_EQ(log, "run()refused(refused()refused()refused()refused()halt()[running)");
}

// A burst of requests while a question holds the gate: equal ones that wait become one, which
// runs where the latest of them was given; requests without a name never collapse; what a
// request gives while it runs is queued anew. Random bursts with a printed seed, against a
// model of the queue.
TEST_F(OperationsTest, EqualRequestsThatWaitCollapseIntoTheLatest)
{
    const unsigned seed = 8686;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const std::vector<std::string> keys = {"start1", "halt1", "start2", "halt2", "erase1", ""};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ResetOperations();
        log.clear();
        std::vector<std::string> model; // what waits, by the names written
        size_t collapsed = 0;
        int unnamed = 0;
        RunOrQueueOperation(Op("first", [&] {
            OperationScope question;
            const int burst = 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < burst; ++i) {
                const std::string key = keys[random() % keys.size()];
                const std::string name = key.empty() ? "line" + std::to_string(unnamed++) : key;
                const auto equal = std::find(model.begin(), model.end(), name);
                if (!key.empty() && equal != model.end()) {
                    model.erase(equal);
                    ++collapsed;
                }
                model.push_back(name);
                EXPECT_FALSE(RunOrQueueRequest(key, Op(name)));
            }
            EXPECT_EQ(QueuedOperations(), model.size());
        }));
        std::string expected = "first()";
        for (const std::string& name : model) expected += name + "()";
        EXPECT_EQ(log, expected);
        EXPECT_EQ(CollapsedRequests(), collapsed);
        EXPECT_EQ(QueuedOperations(), 0u);
    }
    // A request runs at once when nothing waits; one given by a request that runs waits for it.
    ResetOperations();
    log.clear();
    EXPECT_TRUE(RunOrQueueRequest("start1", Op("start1", [this] {
        OperationScope question;
        RunOrQueueRequest("start1", Op("again"));
        RunOrQueueRequest("start1", Op("latest"));
    })));
    EXPECT_EQ(log, "start1()latest()");
}

// A stream of arrivals never holds a pause open: once it is over, its level takes no more, and
// what is left runs after the operation that paused, in its order. Between two operations that
// the queue runs one after the other, the window answers what was sent to it.
int gBetweenCalls;
void CountBetween() { ++gBetweenCalls; }

TEST_F(OperationsTest, APauseThatIsOverTakesNoMoreAndTheWindowAnswersBetweenOperations)
{
    gBetweenCalls = 0;
    SetBetweenOperations(CountBetween);
    int taken = 0;
    bool over = false;
    RunOrQueueOperation(Op("startall", [&] {
        {
            OperationScope question;
            for (const char* name : {"a", "b", "c", "d"})
                RunOrQueueOperation(Op(name, [&] {
                    // Each one that runs in the pause brings a new arrival; the third ends the wait.
                    if (++taken == 3) over = true;
                    RunOrQueueOperation(Op("new"));
                }));
        }
        OperationPause wait([&] { return over; });
        EXPECT_EQ(log, "startall(a()b()c()");
        EXPECT_EQ(QueuedOperations(), 4u);
    }));
    EXPECT_EQ(log, "startall(a()b()c())d()new()new()new()new()");
    // Before every operation of a run of the queue but its first: b, c, then the 4 news.
    EXPECT_EQ(gBetweenCalls, 6);
    SetBetweenOperations(nullptr);
}

TEST_F(OperationsTest, OneCloseAndNothingBehindItOnceItEnds)
{
    std::string closes;
    RunOrQueueOperation(Op("question", [&] {
        OperationScope box;
        EXPECT_TRUE(RequestClose([&] {
            closes += "close(";
            {
                OperationScope okToStop;
                EXPECT_FALSE(RequestClose([&] { closes += "second"; })) << "during its question";
                RunOrQueueOperation([&] { closes += "erase"; });
            }
            {
                // The wait for the halted runs: the end of a run and what waited run in it.
                OperationPause wait;
                RunRunEvent([&] { QueueRunEndOperation([&] { closes += "save"; }); });
            }
            {
                OperationScope saveSettings;
                RunOrQueueOperation([&] { closes += "waiting"; });
                RunRunEvent([&] { QueueRunEndOperation([&] { closes += "end"; }); });
            }
            RunPendingRunEnds();
            BeginEnding();
            EXPECT_FALSE(RunOrQueueOperation([&] { closes += "late"; }));
            closes += ")";
        }));
        EXPECT_FALSE(RequestClose([&] { closes += "second"; })) << "queued behind the first";
        RunOrQueueOperation([&] { closes += "start"; });
    }));
    EXPECT_EQ(closes, "close(starterasesaveend)");
    EXPECT_TRUE(ProgramEnding());
    EXPECT_EQ(QueuedOperations(), 0u);
}

TEST_F(OperationsTest, ACancelledCloseLetsTheNextOneIn)
{
    int closes = 0;
    EXPECT_TRUE(RequestClose([&] { ++closes; }));
    EXPECT_FALSE(CloseUnderWay());
    EXPECT_TRUE(RequestClose([&] { ++closes; }));
    EXPECT_EQ(closes, 2);
}

// Every interleaving of a few arrivals, pauses (nested to depth 3), questions, refusals and run
// events. A script is what happens next in time, taken by whatever code runs at that moment: an
// arrival of an operation (plain, one that pauses, one that asks, one that is refused), a run
// event (which leaves a run-end operation), a pause or a question of the code that runs, the end
// of that code's innermost pause, question or body. The checks: an operation starts only where
// no operation or question holds the gate since the innermost pause; operations start in the
// order they came; a pause (and a refusal's message) starts with nothing waiting, whichever way
// its operation came in; run events run as they arrive and their run-end operations go before
// every waiting operation; a refusal equal to the innermost one shown is not shown again; at
// the end nothing waits and every operation ran.
namespace machine {

enum Step : char { ArrivePlain, ArrivePause, ArriveAsk, ArriveRefused, Event, Pause, Ask, End, kSteps };
enum class Frame { Top, Op, Pause, Hold, Refusal, EventBody };

struct Machine {
    std::vector<Step> script;
    size_t next = 0;
    std::vector<Frame> frames{Frame::Top};
    int arrived = 0, started = 0, pauses = 0, refusals = 0, runEndsWaiting = 0, runEndsRan = 0, events = 0;
    std::vector<std::string> failures;

    void Fail(const std::string& what) { failures.push_back(what); }

    // The gate as the frames tell it: open when no operation, question or event body stands
    // above the innermost pause (a refusal's message of an operation is a pause).
    bool GateOpen() const
    {
        for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
            if (*f == Frame::Top || *f == Frame::Pause || *f == Frame::Refusal) return true;
            if (*f == Frame::Op || *f == Frame::Hold || *f == Frame::EventBody) return false;
        }
        return true;
    }

    struct Push {
        Machine& m;
        Push(Machine& machine, Frame f) : m(machine) { m.frames.push_back(f); }
        ~Push() { m.frames.pop_back(); }
    };

    // Runs the script until the end of the innermost frame or of the script.
    void Run()
    {
        while (next < script.size()) {
            const Step step = script[next++];
            switch (step) {
            case End: return;
            case Event: {
                bool ran = false;
                RunRunEvent([&] {
                    Push body(*this, Frame::EventBody);
                    ran = true;
                    ++events;
                    ++runEndsWaiting;
                    QueueRunEndOperation([this] {
                        --runEndsWaiting;
                        ++runEndsRan;
                    });
                });
                if (!ran) Fail("a run event waited");
                break;
            }
            case Pause:
                if (pauses == 3) break;
                OpenPause([this] { Run(); });
                break;
            case Ask: {
                OperationScope question;
                Push hold(*this, Frame::Hold);
                Run();
                break;
            }
            default: Arrive(step); break;
            }
        }
    }

    template <typename Body>
    void OpenPause(Body body)
    {
        ++pauses;
        Push frame(*this, Frame::Pause);
        OperationPause pause;
        if (QueuedOperations() != 0) Fail("a pause opened with operations waiting");
        body();
        --pauses;
    }

    void Arrive(Step kind)
    {
        const int number = arrived++;
        RunOrQueueOperation([this, kind, number] {
            if (!GateOpen()) Fail("operation " + std::to_string(number) + " ran inside a held loop");
            if (number != started) Fail("operation " + std::to_string(number) + " out of order");
            if (runEndsWaiting != 0) Fail("an operation ran before a run-end operation");
            ++started;
            Push op(*this, Frame::Op);
            switch (kind) {
            case ArrivePause:
                if (pauses < 3) OpenPause([this] { Run(); });
                break;
            case ArriveAsk: {
                OperationScope question;
                Push hold(*this, Frame::Hold);
                Run();
                break;
            }
            case ArriveRefused: {
                // Equal to the refusal being shown: not shown again.
                const bool expectShown = refusals == 0;
                refusals += expectShown;
                bool shown = false;
                {
                    Push refusal(*this, Frame::Refusal);
                    RunRefusal("Measurement is running! Please stop first!", [&] {
                        shown = true;
                        if (QueuedOperations() != 0) Fail("a refusal's message began with operations waiting");
                        Run();
                    });
                }
                refusals -= expectShown;
                if (shown != expectShown) Fail(shown ? "an equal refusal shown again" : "a refusal not shown");
                break;
            }
            default: break;
            }
        });
    }
};

std::string Name(const std::vector<Step>& script)
{
    static const char* const kNames[] = {"plain", "pausing", "asking", "refused", "event", "pause", "ask", "end"};
    std::string s;
    for (Step step : script) s += std::string(kNames[step]) + " ";
    return s;
}

} // namespace machine

TEST_F(OperationsTest, EveryInterleavingOfArrivalsPausesQuestionsRefusalsAndRunEvents)
{
    using namespace machine;
    constexpr int kLength = 6;
    std::vector<Step> script(kLength, ArrivePlain);
    size_t scripts = 0, failed = 0;
    for (;;) {
        ResetOperations();
        Machine m;
        m.script = script;
        m.Run();
        if (QueuedOperations() != 0 || OperationGateClosed()) m.Fail("something still waits at the end");
        if (m.started != m.arrived) m.Fail("an operation never ran");
        if (m.runEndsRan != m.events) m.Fail("a run-end operation never ran");
        ++scripts;
        if (!m.failures.empty() && failed++ < 10) ADD_FAILURE() << Name(script) << ": " << m.failures.front();
        // The next script, as a number in base kSteps.
        size_t i = 0;
        while (i < script.size() && script[i] == kSteps - 1) script[i++] = ArrivePlain;
        if (i == script.size()) break;
        script[i] = static_cast<Step>(script[i] + 1);
    }
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(scripts, 262144u);
}

} // namespace
