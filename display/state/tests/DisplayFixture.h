// A fixture for the standard C++ display code: fresh process state for the KORV family, spectra
// whose counts live in the test, and records placed into the display table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DisplayRecord.h"
#include "DisplaySeamFake.h"
#include "DisplayState.h"
#include "Options.h"
#include "ServerData.h"

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDisplayState();
        gSeamFake = SeamFake{};
        ParseOptionLine("/device=KORV");
        SetOptionDefaults();
        gServer.connected = 1;
    }
    void TearDown() override { ResetDisplayState(); }

    // Spectrum s with these counts as its mapped view; its setting says `range` channels
    // (the view's size by default).
    void SetSpectrum(int s, std::vector<uint32_t> counts, int64_t range = -1)
    {
        counts_[s] = std::move(counts);
        gServer.views[s].countsview = counts_[s].data();
        gServer.bytes[s].counts = counts_[s].size() * sizeof(uint32_t);
        gServer.settings[s].range = static_cast<uint32_t>(range < 0 ? counts_[s].size() : range);
        gServer.settings[s].active = 1;
    }
    // A zeroed record at table index `index` showing spectrum s over its whole range, in a plot
    // of W x H pixels at (L, T).
    DisplayRecord& Record(int index, int s, int32_t W = 100, int32_t H = 50, int32_t L = 40, int32_t T = 20)
    {
        auto& r = records_[index];
        r = std::make_unique<DisplayRecord>();
        DisplayRecord& d = *r;
        d.displayIndex = index;
        d.spectrum = s;
        d.channels = static_cast<int32_t>(gServer.settings[s].range);
        d.scale.scaletype = kScaleLinear;
        d.scale.autoscale = 1;
        d.scale.scalegrow = 1;
        d.full = DisplayRegion{0, d.channels - 1, d.channels, L, L + W - 1, W, 0, 0, 1, T, T + H - 1, H, 0, 5.0, 4.0};
        d.view = d.back = d.full;
        d.segCount = 1;
        d.segPixels[1] = W;
        d.segChannels[1] = d.channels;
        d.compareList[0] = index;
        d.compareList[1] = -1;
        gDisplays.records[index] = &d;
        return d;
    }
    // A view of channels first .. first + count - 1 with a count scale lower .. upper.
    static void ShowRange(DisplayRecord& d, int32_t first, int32_t count, int32_t lower, double upper)
    {
        d.view.xFirst = first;
        d.view.xCount = count;
        d.view.xLast = first + count - 1;
        d.view.lower = lower;
        d.view.upper = upper;
        d.view.span = upper - lower + 1;
        d.segChannels[1] = count;
    }

    std::map<int, std::vector<uint32_t>> counts_;
    std::map<int, std::unique_ptr<DisplayRecord>> records_;
};

// A fresh folder as the current directory for the lifetime of the object.
class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const char* tag);
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    // Writes a file in the folder (bytes as given: line ends are the caller's).
    void Write(const char* name, const std::string& text) const;
    std::string Read(const char* name) const;
    const std::string& path() const { return path_; }

private:
    std::string previous_;
    std::string path_;
};
