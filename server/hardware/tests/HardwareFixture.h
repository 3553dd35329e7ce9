// Fixture of the hardware tests: the server's records as at program start, a folder of the
// test's own as the current directory (KORV.INI), the simulated modules in process with their
// clock in place of the waits, and readers of what the modules were written and what the user
// was shown.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SettingsRecords.h"
#include "SimFx.h"
#include "SpectrumSections.h"

// A module's four delay words (two inputs' delay bytes each).
using DelayWords = std::array<uint16_t, 4>;

class HardwareTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulated modules of `config` ("devices=" of the simulation) with `configured` as
    // "devices=" of the server; the modules are not opened yet.
    SimFx& Simulate(const std::string& config, int configured = 1);
    // Simulate, then open and identify every device and read the options of each, as the
    // start-up does but without its checks.
    SimFx& OpenSimulated(const std::string& config, int configured = 1);

    void WriteIni(const std::string& text);
    std::string ReadIni() const;

    // Register writes of module m since the last Mark(): (register, value).
    using Write = std::pair<uint16_t, uint16_t>;
    std::vector<Write> Writes(int m) const;
    // The values written to one register of module m since the last Mark().
    std::vector<uint16_t> Values(int m, uint16_t reg) const;
    // Module m's four delay words: as its record keeps them, and as last written to the delay
    // registers 0x40..0x43 since the last Mark().
    DelayWords KeptDelayWords(int m) const;
    DelayWords WrittenDelayWords(int m) const;
    void Mark();

    // The lines of the doubles' log that begin with `prefix` (the prefix cut off).
    std::vector<std::string> Logged(const std::string& prefix) const;
    // Message boxes ("ServerMessageBox <text> <type>" in the log): their texts.
    std::vector<std::string> Boxes() const;
    bool Shown(const std::string& text) const;

    // Milliseconds the simulated clock went on since the last Mark().
    int64_t ElapsedMs() const;

    std::unique_ptr<SimFx> fx;
    // The value and text sections of the spectra, in plain memory; every spectrum's unit that of
    // the clock's time calibration, as built in.
    std::vector<std::vector<double>> values;
    std::vector<SpectrumTexts> texts;

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    uint32_t mark_ = 0;
    int64_t markClock_ = 0;
};
