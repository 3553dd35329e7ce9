// The settings writer's tests: a freshly started server (ReaderFixture.h) whose files go into a
// folder of the test's own, with a fixed clock, the file functions of the C library and no
// shaped-ROI library unless a test binds FakeProi.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Conditions.h"
#include "Evaluation.h"
#include "FakeProi.h"
#include "FileDialogs.h"
#include "ProiLib.h"
#include "ReaderFixture.h"
#include "ReportBlock.h"
#include "SettingsWriter.h"
#include "WriterFile.h"

// 2024-03-05 14:07:09 by the fixed clock, whatever the machine's time zone.
inline constexpr int64_t kFixedNow = 1709647629;
inline constexpr char kFixedDate[] = "03/05/2024 14:07:09";

class WriterTest : public ReaderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string ReadAll(const std::string& path);
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // The lines of a text, without their line feeds.
    static std::vector<std::string> Lines(const std::string& text);
    // The messages the doubles recorded: self-closing messages and boxes.
    int Messages(const std::string& prefix) const { return CountLogged(prefix); }

    std::filesystem::path dir_;
};

// The same with the test's folder as the working folder: the settings files' short names
// ("VEROR.set") land there, so that tests running at the same time never share a file. The
// spectra's memory is freed after each test.
class WorkFolderTest : public WriterTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path home_;
};
