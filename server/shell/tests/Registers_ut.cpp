// The register, EEPROM and firmware rows against the simulated modules in process (both
// builds): what reaches the module, what comes back, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "Hardware.h"
#include "Interpreter.h"
#include "ServerState.h"
#include "Settings.h"
#include "SimFx.h"
#include "SimModule.h"

namespace {

class RegisterRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServer(1);
        ASSERT_EQ(fx.OpenModules(), 1);
        DoubleLog().clear();
    }
    // The line for module `index` with a reply buffer of `size` bytes (0: none).
    std::string Run(const std::string& line, int index = 0, size_t size = 1024)
    {
        std::vector<char> buffer(size + 1, '\0');
        ExecCmd(line.c_str(), index, size ? buffer.data() : nullptr, size);
        return buffer.data();
    }
    // Register writes the module received since `from`: register, value.
    std::vector<std::pair<int, int>> Writes(uint32_t from) const
    {
        std::vector<std::pair<int, int>> out;
        for (uint32_t i = from; i < fx.control.WriteLogNext; ++i) {
            const FerroxWriteLogEntry& e = fx.control.WriteLog[i % kFerroxWriteLogSize];
            out.emplace_back(e.Reg, e.Value);
        }
        return out;
    }
    SimFx fx{""};
};

} // namespace

TEST_F(RegisterRowsTest, WritesReachTheModuleAndReadsComeBack)
{
    for (const char* line : {"w 39 1", "w39 2", "w8039 3", "W 8039 4"}) {
        const uint32_t before = fx.control.WriteLogNext;
        EXPECT_EQ(Run(line), "ok\n") << line;
        const int value = line[std::strlen(line) - 1] - '0';
        EXPECT_EQ(Writes(before), (std::vector<std::pair<int, int>>{{0x39, value}})) << line;
    }
    EXPECT_EQ(Run("r 39"), "0004\n");
    EXPECT_EQ(Run("w e 5"), "ok\n");
    EXPECT_EQ(Run("Re"), "0005\n"); // "Re" reads register 0xE
    // "rx" reads the four quads of a group: registers 0x00..0x0F, one per line.
    std::string group = Run("rx 0");
    ASSERT_EQ(group.size(), 16u * 5);
    EXPECT_EQ(group.substr(0xE * 5, 5), "0005\n");
}

TEST_F(RegisterRowsTest, NumbersThatDoNotParseOrLieOutsideTheModuleTouchNothing)
{
    const uint32_t writes = fx.control.WriteLogNext;
    const int reads = fx.reads;
    for (const char* line : {"wait 5", "w", "w 70 1", "w 8070 1", "w 4007 1", "w 7 10000", "w -7 1", "w 7 -1",
                             "r", "r 70", "readme", "rx 7", "rxyz", "rx", "reep", "reep zz", "reep -1",
                             "reep 4000000"}) {
        EXPECT_EQ(Run(line), "invalid parameter") << line;
    }
    EXPECT_EQ(fx.control.WriteLogNext, writes);
    EXPECT_EQ(fx.reads, reads);
    // Without a reply buffer "r" reads nothing; "w" still writes.
    Run("r 7", 0, 0);
    EXPECT_EQ(fx.reads, reads);
    Run("w 39 9", 0, 0);
    EXPECT_EQ(Writes(writes), (std::vector<std::pair<int, int>>{{0x39, 9}}));
}

TEST_F(RegisterRowsTest, FailuresAnswerWithTheDeviceError)
{
    fx.control.Module[0].InjectWriteError = 1;
    EXPECT_EQ(Run("w 39 1"), "err=-6\n");
    fx.control.Module[0].InjectWriteError = 0;
    // A configured module the library did not open: the reads are not attempted.
    gIni.devices = 2;
    EXPECT_EQ(Run("rx 1", 1), "err=-1\nerr=-1\nerr=-1\nerr=-1\n");
    EXPECT_EQ(Run("r 5", 1), "err=-1\n");
}

TEST_F(RegisterRowsTest, AReportIsCutAtTheEndOfTheBuffer)
{
    const std::string whole = Run("rx 0");
    std::vector<char> buffer(64, 'Z');
    ExecCmd("rx 0", 0, buffer.data(), 12);
    EXPECT_EQ(std::string(buffer.data()), whole.substr(0, 11));
    EXPECT_EQ(buffer[12], 'Z');
}

TEST_F(RegisterRowsTest, EepromPagesAndServiceRows)
{
    const std::string page = Run("reep 0");
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 8);
    EXPECT_EQ(page.size(), 8u * 24);

    EXPECT_EQ(Run("fwid"), ""); // service mode only
    gIni.factory = 1;
    EXPECT_EQ(Run("fwid"), "FW-ID=FXFW-V11\n");
    ferrox::SimModule& device = *fx.bus->Device(0);
    const int opens = device.OpenCount();
    DoubleLog().clear();
    EXPECT_EQ(Run("gpifreset"), "FW-ID=FXFW-V11\n");
    EXPECT_EQ(DoubleLog(), std::vector<std::string>{"DelayMs 3000"});
    EXPECT_EQ(device.OpenCount(), opens + 1) << "closed and opened again";
    EXPECT_TRUE(device.IsOpen());
    // In service mode "r" shows the words exchanged before the value.
    const std::string traced = Run("r 39");
    EXPECT_EQ(traced.rfind("write: ", 0), 0u) << traced;
    EXPECT_NE(traced.find("read:  "), std::string::npos) << traced;
}

// "loadfxfw" writes the controller image into module A's EEPROM and answers with the outcome;
// an image that would reach the threshold offsets is refused and answered as a failure.
TEST_F(RegisterRowsTest, FirmwareRowWritesTheImageOrAnswersFailed)
{
    std::vector<char> image(100);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 3 + 1);
    std::ofstream("rows_fx3.img", std::ios::binary).write(image.data(), image.size());
    std::ofstream("rows_large.img", std::ios::binary) << std::string(0x3FC00, 'x');

    EXPECT_EQ(Run("loadfxfw rows_fx3.img"), ""); // service mode only
    gIni.factory = 1;
    EXPECT_EQ(Run("loadfxfw rows_fx3.img"), "done, please power down and restart\n");
    std::vector<char> written(128);
    ASSERT_EQ(gFx.readeeprom(0, &gFxDevTable, 0, 128, written.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
    EXPECT_EQ(written[100], '\xFF');

    EXPECT_EQ(Run("loadfxfw rows_large.img"), "failed\n");
    EXPECT_EQ(Run("loadfxfw rows_missing.img"), "failed\n");
    std::remove("rows_fx3.img");
    std::remove("rows_large.img");
}
