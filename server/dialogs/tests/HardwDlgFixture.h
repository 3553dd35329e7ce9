// The module settings dialog's tests: a freshly started server whose settings files go into a
// folder of the test's own, the logging modules, the sections in plain memory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Defaults.h"
#include "MemorySections.h"
#include "SettingsFileNames.h"
#include "SystemDefinition.h"
#include "WriterFixture.h"

class HardwDlgTest : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        SetSettingsFileName("VEROR.set");
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        LimitSectionBytes(0);
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
        gSections.LayoutChanged = 0;
        SetSettingsFileName("VEROR.set");
        std::filesystem::current_path(home_);
        WriterTest::TearDown();
    }
    // A server of `devices` modules with the built-in settings, laid out.
    void Start(int devices, std::vector<int> tofnum = {})
    {
        UseModules(devices, tofnum);
        InitDefaults();
        AllocSpectra();
        ApplySystemDefinition(gDef.sysdef);
        AllocSpectra();
        gSections.LayoutChanged = 0;
        DoubleLog().clear();
    }
    std::string Put(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
        return name;
    }

    std::filesystem::path home_;
};

