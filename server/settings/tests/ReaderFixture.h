// A freshly started server for the settings reader's tests: built-in KORV.INI values, empty
// records, the spectra's fixed sections in plain memory, and the reader's state cleared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DataLib.h"
#include "Doubles.h"
#include "EvalDll.h"
#include "FakeSettingsPlatform.h"
#include "Hardware.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "SpectrumMemory.h"

class ReaderTest : public ::testing::Test {
protected:
    struct Sections {
        RoiPairs rois[kMaxSpectra];
        double values[kMaxSpectra][SpectrumValue::Count];
        SpectrumTexts texts[kMaxSpectra];
        RoiNames names[kMaxSpectra];
    };

    void SetUp() override
    {
        FreeEvalDll();
        for (SettingData& s : gSetting) s = SettingData{};
        for (TAVSetting& t : gTav) t = TAVSetting{};
        for (ScSetting& s : gScSetting) s = ScSetting{};
        for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
        gDat = DatSetting{};
        gDef = DefData{};
        gCDef = CDefData{};
        InitStartupValues();
        SectionSkip = 0;
        DataBlockIndex = 0;
        DataBlockPos = 0;
        LoadKind = 0;
        SuspendCode = 0;
        SuspendFile[0] = '\0';
        SuspendPos = 0;
        SuspendIndex = 0;
        ScalerModule = 0;
        ScalerSkip = 0;
        sntofs0 = kMaxInputs;
        InputCountSum = kMaxInputs;
        ScalerModuleCount = 0;
        ScalerWindow = nullptr;
        WaitInfoCancel = 0;
        CurrentSelection = 0;
        SelectionPending = 0;
        ExecCmdHook = nullptr;
        gRovud = RovudApi{};
        gFakeRatemeterShown = false;
        sections_ = std::make_unique<Sections>();
        for (int s = 0; s < kMaxSpectra; ++s) {
            gViews[s].roiview = &sections_->rois[s];
            gViews[s].valueview = sections_->values[s];
            gViews[s].textview = &sections_->texts[s];
            roinameview[s] = &sections_->names[s];
        }
        DoubleLog().clear();
    }

    void TearDown() override
    {
        FreeEvalDll();
        for (SpectrumViews& v : gViews) v = SpectrumViews{};
        for (RoiNames*& n : roinameview) n = nullptr;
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
            ("korv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        files_.push_back(path);
        return path.string();
    }

    bool Logged(const std::string& line) const
    {
        const auto& log = DoubleLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    int CountLogged(const std::string& prefix) const
    {
        const auto& log = DoubleLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    std::string Name(int s) const { return sections_->texts[s].cmline[kCmlineName]; }

    std::unique_ptr<Sections> sections_;
    std::vector<std::filesystem::path> files_;
};
