// The settings reader's tests: a freshly started server (ServerState.h), the system side played
// by FakeSettingsPlatform, temporary files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Conditions.h"
#include "DataLib.h"
#include "Doubles.h"
#include "EvalDll.h"
#include "Evaluation.h"
#include "FakeSettingsPlatform.h"
#include "FileNames.h"
#include "Hardware.h"
#include "ProiLib.h"
#include "RunControl.h"
#include "ServerState.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SpectrumMemory.h"

// Whether the doubles' log holds `line`, and how many of its lines begin with `prefix`.
inline bool Logged(const std::string& line)
{
    const auto& log = DoubleLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}
inline int CountLogged(const std::string& prefix)
{
    const auto& log = DoubleLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.compare(0, prefix.size(), prefix) == 0;
    }));
}

// The thresholds of module m written (SetDacThresholds): every DAC command of its eight channels
// on the logging modules (BindLoggingModules).
inline int ThresholdWrites(int m)
{
    return CountLogged("WriteRegister " + std::to_string(m) + " 8037") / 8;
}
// Module m programmed for a run (SetModuleHardware): its word format written.
inline int ProgramWrites(int m)
{
    return CountLogged("WriteRegister " + std::to_string(m) + " 800f");
}
// The dig I/O port of module A written (UpdateDigOutputs).
inline int DigPortWrites()
{
    return CountLogged("WriteRegister 0 8024");
}

// The mapped sections of spectrum s, for checks inside case tables.
inline double SectionValue(int s, int index)
{
    return SpecValues(s)[index];
}
inline SpectrumTexts& SectionText(int s)
{
    return *SpecTexts(s);
}
inline RoiPairs& SectionRois(int s)
{
    return *SpecRois(s);
}
inline RoiNames& SectionNames(int s)
{
    return *gSections.roinameview[s];
}

// Lines read in order from a freshly started server with `devices` modules of the given input
// counts; the last line's result and the index after it, then what the records must hold.
struct LineCase {
    const char* what;
    int devices;
    std::vector<int> tofnum;
    int index;                      // the index before the first line
    std::vector<std::string> lines;
    int result;                     // of the last line
    int indexAfter;
    std::function<void()> check;
    std::function<void()> prepare = {}; // run after the modules are set up, before the lines
};

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        UnbindLoggingModules();
        BindLoggingModules(kMaxModules);
        sections_ = std::make_unique<PlainSections>();
        MapPlainSections(sections_.get());
    }

    void TearDown() override
    {
        FreeEvalDll();
        UnbindLoggingModules();
        MapPlainSections(nullptr);
        for (const auto& f : files_) std::filesystem::remove(f);
        ExecCmdHook = nullptr;
    }

    // `devices` modules with the given input counts (the rest 8), as KORV.INI would leave them.
    void UseModules(int devices, std::vector<int> tofnum = {})
    {
        gIni.devices = devices;
        gCDef.nmodules = devices;
        int largest = 0;
        for (int m = 0; m < kMaxModules; ++m) {
            gModule[m].tofnum = m < static_cast<int>(tofnum.size()) ? tofnum[m] : kMaxInputs;
            if (m < devices) largest = std::max(largest, gModule[m].tofnum);
        }
        gDef.nbase = largest * devices;
        gDef.nused = gDef.nbase;
    }

    // A file with exactly these bytes, removed after the test.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
            ("korv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        files_.push_back(path);
        return path.string();
    }

    void RunLineCase(const LineCase& c)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        UseModules(c.devices, c.tofnum);
        if (c.prepare) c.prepare();
        int index = c.index;
        int result = -99;
        for (const std::string& line : c.lines) result = ReadSettingLine(line.c_str(), &index);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(index, c.indexAfter);
        c.check();
        EXPECT_EQ(CountLogged("ExecCmd"), 0) << "the interpreter runs no command itself";
    }

    std::string Name(int s) const { return sections_->texts[s].cmline[kCmlineName]; }

    std::unique_ptr<PlainSections> sections_;
    std::vector<std::filesystem::path> files_;
};
