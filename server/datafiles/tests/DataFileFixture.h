// Tests of spectrum data files: a freshly started server whose spectra live in plain-memory
// sections, laid out for real, and a folder of its own for the files of each test.
#pragma once

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "Conditions.h"
#include "DataBlocks.h"
#include "SpectrumMemory.h"
#include "WriterFile.h"
#include "DataFiles.h"
#include "FakeRovud.h"
#include "FileNames.h"
#include "MemorySections.h"
#include "ReaderFixture.h"
#include "RunControl.h"
#include "ServerState.h"
#include "SettingValues.h"
#include "SystemDefinition.h"

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FailSectionsNamed("");
        ResetServerState();
        // A short folder of its own for every test (data file names are limited in length).
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        char tag[24];
        std::snprintf(tag, sizeof tag, "kdf_%08x",
                      static_cast<unsigned>(std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name())));
        dir_ = std::filesystem::temp_directory_path() / tag;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        InstallFakeRovud();
        UseModules(1, 64);
    }
    void TearDown() override
    {
        ReleaseSections();
        RemoveFakeRovud();
        ExecCmdHook = nullptr;
        gWriterFile = StandardWriterFile();
        std::filesystem::remove_all(dir_);
    }

    // A server with `devices` modules of eight inputs, each input active in system 1 with the
    // given range, the spectra laid out.
    void UseModules(int devices, uint32_t range)
    {
        ReleaseSections();
        ResetServer(devices);
        gCDef.nmodules = devices;
        gDef.nused = gDef.nbase;
        for (int s = 0; s < gDef.nbase; ++s) gSetting[s].range = gSetting[s].roimax = range;
        ASSERT_EQ(CreateSharedSections(), 1);
        ApplySystemDefinition(gDef.sysdef);
        ASSERT_EQ(AllocSpectra(), 0);
        gSections.LayoutChanged = 0;
        DoubleLog().clear();
    }

    // Makes derived spectrum s a copy of base spectrum `source` (kind 8).
    void AddCopySpectrum(int s, int source)
    {
        gSetting[s].active = KindCop;
        gSetting[s].param = 0x8000u | static_cast<uint32_t>(source);
        gSetting[s].range = gSetting[source].range;
        UpdateCalcSpectra();
        ApplySystemDefinition(gDef.sysdef);
        ASSERT_EQ(AllocSpectra(), 0);
        gSections.LayoutChanged = 0;
        DoubleLog().clear();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void SetDatfile(int s, const std::string& path) const
    {
        CopyText(SpecTexts(s)->datfile, sizeof SpecTexts(s)->datfile, path.c_str());
    }

    std::vector<uint32_t> Counts(int s) const
    {
        const uint32_t* c = SpecCounts(s);
        return c ? std::vector<uint32_t>(c, c + gSections.MappedChannels[s]) : std::vector<uint32_t>{};
    }
    void SetCounts(int s, const std::vector<uint32_t>& values) const
    {
        uint32_t* c = SpecCounts(s);
        for (size_t i = 0; i < values.size() && i < gSections.MappedChannels[s]; ++i) c[i] = values[i];
    }
    // A ramp: channel i holds first + step * i.
    static std::vector<uint32_t> Ramp(size_t n, uint32_t first, uint32_t step)
    {
        std::vector<uint32_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = first + step * static_cast<uint32_t>(i);
        return v;
    }

    std::filesystem::path dir_;
};

// Lines of values, one per channel.
inline std::string AsciiLines(const std::vector<uint32_t>& v)
{
    std::string text;
    for (uint32_t x : v) text += std::to_string(x) + "\r\n";
    return text;
}

// 32-bit little-endian words.
inline std::string BinaryWords(const std::vector<uint32_t>& v)
{
    std::string bytes;
    for (uint32_t x : v)
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>(x >> (8 * k));
    return bytes;
}

// The state a load may change, taken whole: the records, every spectrum's counts, values and
// texts, the conditions, the names and run values.
struct LoadState {
    std::vector<SettingData> settings{std::begin(gSetting), std::end(gSetting)};
    std::vector<TAVSetting> modules{std::begin(gTav), std::end(gTav)};
    DatSetting data = gDat;
    DefData def = gDef;
    std::vector<StatusData> status{std::begin(gStatus), std::end(gStatus)};
    std::vector<double> realtime{std::begin(gRun.AccumRealTime), std::end(gRun.AccumRealTime)};
    std::vector<std::vector<uint32_t>> counts;
    std::vector<std::string> sections; // values and texts of every spectrum, as bytes
    std::vector<ConditionDef> conditions{std::begin(ConditionTable), std::end(ConditionTable)};
    int32_t conditionCount = ConditionCount;
    std::string history = CommentHistory, settingsShort = SettingsShortName, dataShort = DataShortName;
    int32_t runNumber = RunNumber;
    std::vector<uint64_t> channels{std::begin(gSections.MappedChannels), std::end(gSections.MappedChannels)};

    LoadState()
    {
        for (int s = 0; s < kMaxSpectra; ++s) {
            const uint32_t* c = SpecCounts(s);
            counts.emplace_back(c, c + (c ? gSections.MappedChannels[s] : 0));
            sections.emplace_back(reinterpret_cast<const char*>(SpecValues(s)), sizeof(double) * SpectrumValue::Count);
            sections.back().append(reinterpret_cast<const char*>(SpecTexts(s)), sizeof(SpectrumTexts));
        }
    }
    // Every difference, by name; empty when there is none.
    std::vector<std::string> Differences(const LoadState& now) const
    {
        std::vector<std::string> d;
        auto same = [&](bool equal, const char* what) {
            if (!equal) d.push_back(what);
        };
        same(std::memcmp(settings.data(), now.settings.data(), sizeof gSetting) == 0, "spectrum settings");
        same(std::memcmp(modules.data(), now.modules.data(), sizeof gTav) == 0, "module settings");
        same(std::memcmp(&data, &now.data, sizeof data) == 0, "data settings and names");
        same(std::memcmp(&def, &now.def, sizeof def) == 0, "system definition");
        same(std::memcmp(status.data(), now.status.data(), sizeof gStatus) == 0, "status and run values");
        same(realtime == now.realtime, "run bases");
        same(counts == now.counts, "counts");
        same(channels == now.channels, "layout");
        same(sections == now.sections, "calibrations, values, comments");
        same(std::memcmp(conditions.data(), now.conditions.data(), sizeof ConditionTable) == 0 &&
                 conditionCount == now.conditionCount,
             "conditions");
        same(history == now.history, "comment history");
        same(settingsShort == now.settingsShort && dataShort == now.dataShort, "short names");
        same(runNumber == now.runNumber, "run number");
        return d;
    }
};
