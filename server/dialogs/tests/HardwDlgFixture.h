// The module settings dialog's tests: a freshly started server whose settings files go into a
// folder of the test's own, the logging modules, the sections in plain memory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Defaults.h"
#include "FakeRovud.h"
#include "MemorySections.h"
#include "SettingsFileNames.h"
#include "SystemDefinition.h"
#include "WriterFixture.h"

class HardwDlgTest : public WorkFolderTest {
protected:
    void TearDown() override
    {
        LimitSectionBytes(0);
        WorkFolderTest::TearDown();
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
};

// The same with the data-exchange library's fake in place of ROVUD.DLL: the dialogs that
// publish the system definition.
class RovudDlgTest : public HardwDlgTest {
protected:
    void SetUp() override
    {
        HardwDlgTest::SetUp();
        rovud_ = &InstallFakeRovud();
    }
    void TearDown() override
    {
        RemoveFakeRovud();
        HardwDlgTest::TearDown();
    }

    FakeRovud* rovud_ = nullptr;
};

