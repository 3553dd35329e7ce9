// Fixture of the run-control tests on simulated modules: the readout threads played by the
// preparation's doubles (every readout starts), the value and text sections in plain memory
// (HardwareTest), and the run control, data settings, hooks and suspended files as at program
// start.
#pragma once

#include <cstdio>
#include <new>
#include <vector>

#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwareFixture.h"
#include "RunControl.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

class RunTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        for (int m = 0; m < kMaxModules; ++m) {
            DoubleCreateBuffersResult[m] = 0;
            DoubleStartThreadsResult[m] = 0;
        }
        // Built anew in place: it holds atomics.
        gRun.~RunControl();
        new (&gRun) RunControl();
        gDat = DatSetting{};
        gShell.CommandHooks = CommandHooks{};
        gShell.SuspendedCmdFile = SuspendedCmdFile{};
        gShell.AutomationState = 0;
        gReader.SuspendCode = 0;
        gReplay = ReplaySetting{};
    }
    void TearDown() override
    {
        for (ModuleRecord& r : gModuleRecord)
            if (r.ListFileStream) std::fclose(r.ListFileStream);
        for (bool& threads : DoubleReadoutThreads) threads = false;
        FreeEvalBuffers();
        for (int m = 0; m < kMaxModules; ++m) FreeStopBuffers(m);
        HardwareTest::TearDown();
    }
};
