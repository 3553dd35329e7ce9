// The test fixture of the decoders and their helpers: every test starts and ends with cleared
// records; StartRun prepares a run (EvalRun).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EvalRun.h"

class EvalFixture : public ::testing::Test {
protected:
    void SetUp() override { run_.Clear(); }
    void TearDown() override { run_.Clear(); }

    void StartRun(const RunSetup& setup) { run_.Start(setup); }
    uint32_t Count(int s, uint64_t c) const { return run_.Count(s, c); }
    uint64_t Total(int s) const { return run_.Total(s); }
    std::vector<std::string> TakeLog() { return run_.TakeLog(); }

    EvalRun run_;
    const RunSetup& setup_ = run_.setup;
    std::vector<uint32_t> (&counts_)[kMaxSpectra] = run_.counts;
};
