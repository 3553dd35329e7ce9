// One operation at a time: what arrives while an operation's message loop runs waits for its end,
// in the order it came; a pause of an operation lets others in.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
