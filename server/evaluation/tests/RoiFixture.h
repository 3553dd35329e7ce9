// Spectra with ROI sections of their exact sizes (so that the sanitizers see every read past
// them), the fake shaped-ROI library, and the self-closing messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Doubles.h"
#include "FakeProi.h"
#include "FakeRovud.h"
#include "ProiLib.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"

inline std::vector<std::pair<int, std::string>>& Notices()
{
    static std::vector<std::pair<int, std::string>> notices;
    return notices;
}

class RoiTest : public ::testing::Test {
protected:
    static constexpr int kBases = 8; // spectra 0..7 are input spectra

    struct Spectrum {
        std::unique_ptr<RoiPairs> pairs = std::make_unique<RoiPairs>();
        std::unique_ptr<RoiNames> names = std::make_unique<RoiNames>();
        std::unique_ptr<SpectrumTexts> texts = std::make_unique<SpectrumTexts>();
        std::vector<double> values = std::vector<double>(SpectrumValue::Count);
        std::vector<uint32_t> counts;
    };

    void SetUp() override
    {
        ResetServerState();
        rovud_ = &InstallFakeRovud();
        UseFakeProi();
        gDef.nbase = kBases;
        Notices().clear();
        ShowWaitInfoHook = [](int ms, const char* text) { Notices().emplace_back(ms, text); };
    }
    void TearDown() override
    {
        for (int s = 0; s < kMaxSpectra; ++s) {
            gSections.views[s] = SpectrumViews{};
            gSections.roinameview[s] = nullptr;
            gSections.MappedChannels[s] = 0;
        }
        RemoveFakeRovud();
        ResetServerState();
    }

    // Spectrum s in use (system 1, or kind `active` when derived) with `channels` counts of
    // `xdim` per row (0: one row) and the sections of their exact sizes.
    Spectrum& Use(int s, uint32_t active, uint32_t channels, int32_t xdim = 0, const char* name = "")
    {
        Spectrum& sp = spectra_[s];
        sp.counts.assign(channels, 0);
        gSetting[s].active = active;
        gSetting[s].range = channels;
        gSetting[s].xdim = xdim;
        gSections.views[s].countsview = sp.counts.empty() ? nullptr : sp.counts.data();
        gSections.views[s].roiview = sp.pairs.get();
        gSections.views[s].textview = sp.texts.get();
        gSections.views[s].valueview = sp.values.data();
        gSections.roinameview[s] = sp.names.get();
        gSections.MappedChannels[s] = channels;
        std::memcpy(sp.texts->cmline[1], name, strnlen(name, sizeof sp.texts->cmline[1]));
        return sp;
    }
    // Rectangular ROI n + 1 of spectrum s for each (first, end, name).
    void Rois(int s, std::vector<std::tuple<uint32_t, uint32_t, std::string>> rois)
    {
        gSetting[s].roicount = static_cast<int32_t>(rois.size());
        for (size_t n = 0; n < rois.size(); ++n) {
            spectra_[s].pairs->pair[n] = RoiPair{std::get<0>(rois[n]), std::get<1>(rois[n])};
            std::strncpy(spectra_[s].names->name[n], std::get<2>(rois[n]).c_str(), kRoiNameLen);
        }
    }
    // A shaped ROI of spectrum s, number n, with its name; returns its handle.
    int Shaped(int s, int n, int shape, std::vector<int32_t> points, const char* name = "")
    {
        const int id = (s + 1) * 100 + n;
        const int slot = 40 + static_cast<int>(gFakeProis.size());
        gFakeProis.push_back({s, id, shape, std::move(points), {1}, slot});
        if (n < 64) std::strncpy(spectra_[s].names->name[kProiNameBase + n], name, kRoiNameLen);
        return (id << 16) | slot;
    }
    std::string Name(int s, int slot) const
    {
        return std::string(spectra_[s].names->name[slot], strnlen(spectra_[s].names->name[slot], kRoiNameLen));
    }

    Spectrum spectra_[kMaxSpectra];
    FakeRovud* rovud_ = nullptr;
};
