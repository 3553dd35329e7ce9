// Fixture of the run-control tests on simulated modules: the readout threads played by the
// preparation's doubles (every readout starts), the comment sections in plain memory, and the
// run control, data settings, hooks and suspended files as at program start.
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
        texts.assign(kMaxSpectra, SpectrumTexts{});
        for (int s = 0; s < kMaxSpectra; ++s) gSections.views[s].textview = &texts[s];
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
        for (int s = 0; s < kMaxSpectra; ++s) gSections.views[s].textview = nullptr;
        for (bool& threads : DoubleReadoutThreads) threads = false;
        FreeEvalBuffers();
        for (int m = 0; m < kMaxModules; ++m) FreeStopBuffers(m);
        HardwareTest::TearDown();
    }

    std::vector<SpectrumTexts> texts;
};
