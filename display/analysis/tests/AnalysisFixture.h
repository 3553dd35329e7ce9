// The display fixture with fresh analysis state, the spectra's value, text and ROI sections in
// the test, and the recording analysis seam.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "AnalysisSeamFake.h"
#include "AnalysisState.h"
#include "DisplayFixture.h"

class AnalysisFixture : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ResetAnalysisState();
        gAnalysisFake = AnalysisSeamFake{};
    }
    void TearDown() override
    {
        ResetAnalysisState();
        DisplayFixture::TearDown();
    }
    // Spectrum s with counts, its value, text and ROI sections; a base record at index s.
    DisplayRecord& Spectrum(int s, std::vector<uint32_t> counts)
    {
        SetSpectrum(s, std::move(counts));
        values_[s].assign(SpectrumValue::Count, 0.0);
        gServer.views[s].valueview = values_[s].data();
        gServer.bytes[s].values = kValueSectionBytes;
        texts_[s] = SpectrumTexts{};
        std::strcpy(texts_[s].calunit, "keV");
        gServer.views[s].textview = &texts_[s];
        gServer.bytes[s].text = sizeof(SpectrumTexts);
        rois_[s] = RoiPairs{};
        gServer.views[s].roiview = &rois_[s];
        gServer.bytes[s].roi = sizeof(RoiPairs);
        gDisplays.baseCount = std::max(gDisplays.baseCount, s + 1);
        return Record(s, s);
    }
    void AddRoi(int s, uint32_t first, uint32_t end, double peak = 0.0)
    {
        const int k = gServer.settings[s].roicount++;
        rois_[s].pair[k] = RoiPair{first, end};
        values_[s][SpectrumValue::peak + k] = peak;
    }
    // The peak region [first, end) of spectrum s read through display record d.
    static void Region(DisplayRecord& d, int32_t first, int32_t end)
    {
        gPeakEval.spectrum = d.spectrum;
        gPeakEval.display = RefOf(&d);
        gPeakEval.firstChannel = first;
        gPeakEval.endChannel = end;
    }

    std::map<int, std::vector<double>> values_;
    std::map<int, SpectrumTexts> texts_;
    std::map<int, RoiPairs> rois_;
};

// Counts of a Gaussian peak (height h at mu, sigma s) on a flat background b, rounded.
inline std::vector<uint32_t> GaussCounts(int n, double b, double h, double mu, double s)
{
    std::vector<uint32_t> c(n);
    for (int i = 0; i < n; ++i) {
        const double z = (i - mu) / s;
        c[i] = static_cast<uint32_t>(b + h * std::exp(-z * z / 2) + 0.5);
    }
    return c;
}
