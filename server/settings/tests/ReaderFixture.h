// The settings reader's tests: a freshly started server (ReaderState.h), the system side played
// by FakeSettingsPlatform, temporary files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeSettingsPlatform.h"
#include "ReaderState.h"

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetReaderState();
        ExecCmdHook = nullptr;
        gFakeRatemeterShown = false;
        sections_ = std::make_unique<PlainSections>();
        MapPlainSections(sections_.get());
    }

    void TearDown() override
    {
        FreeEvalDll();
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

    std::unique_ptr<PlainSections> sections_;
    std::vector<std::filesystem::path> files_;
};
