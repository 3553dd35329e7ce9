// The USB3 controller image written into the simulated EEPROM of module A.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "Doubles.h"
#include "FirmwareUpdate.h"
#include "HardwareFixture.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "UsbLibrary.h"

namespace {

std::vector<uint8_t> Image(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

void Save(const char* name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> Eeprom(uint32_t address, int n)
{
    std::vector<uint8_t> bytes(n);
    gFx.readeeprom(0, &gFxDevTable, address, n, bytes.data());
    return bytes;
}

// Every EEPROM write: address and length.
std::vector<std::pair<uint32_t, int>> gEepromWrites;
WriteEepromFn gRealWrite;
int CountingWrite(int m, void* table, uint32_t address, int length, const void* buffer)
{
    gEepromWrites.emplace_back(address, length);
    return gRealWrite(m, table, address, length, buffer);
}
// A write that loses block 1.
int LosingWrite(int m, void* table, uint32_t address, int length, const void* buffer)
{
    return address == 64 ? 0 : gRealWrite(m, table, address, length, buffer);
}

std::vector<int> gPositions;
void RecordPosition(void*, int position) { gPositions.push_back(position); }

} // namespace

class FirmwareTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        OpenSimulated("devices=1\n");
        gRealWrite = gFx.writeeeprom;
        gFx.writeeeprom = CountingWrite;
        gEepromWrites.clear();
        gPositions.clear();
    }
};

// The image padded with 0xFF to whole blocks, one block more when it fills its last one; the
// progress rises and stays below 1000.
TEST_F(FirmwareTest, TheImageIsWrittenInPaddedBlocksFromAddressZero)
{
    for (const auto& [length, blocks] : {std::pair{size_t{100}, 2}, {size_t{128}, 3}, {size_t{0}, 0}, {size_t{6000}, 94}}) {
        SCOPED_TRACE(length);
        gEepromWrites.clear();
        gPositions.clear();
        const std::vector<uint8_t> image = Image(length);
        Save("fx3v11.img", image);
        EXPECT_EQ(WriteFx3Image("fx3v11.img", RecordPosition, nullptr), Fx3Result::Written);
        ASSERT_EQ(gEepromWrites.size(), static_cast<size_t>(blocks));
        for (int b = 0; b < blocks; ++b) EXPECT_EQ(gEepromWrites[b], std::make_pair(uint32_t(64 * b), 64));
        if (blocks == 0) continue;
        const std::vector<uint8_t> written = Eeprom(0, 64 * blocks);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
        for (size_t i = length; i < written.size(); ++i) ASSERT_EQ(written[i], 0xFF) << i;
        ASSERT_FALSE(gPositions.empty());
        EXPECT_EQ(gPositions.front(), 0);
        for (size_t i = 1; i < gPositions.size(); ++i) EXPECT_GT(gPositions[i], gPositions[i - 1]);
        EXPECT_LT(gPositions.back(), 1000);
    }
}

// What would reach the threshold offsets and unit numbers is refused with nothing written; a
// missing file and a block that does not read back are failures too.
TEST_F(FirmwareTest, FailuresAreReportedAndWriteNothingAtTheOffsets)
{
    Save("fits.img", Image(0x3FBFF));
    EXPECT_EQ(WriteFirmwareFile("fits.img", nullptr), 0) << "padded to 0x3FC00 exactly";
    gEepromWrites.clear();
    Save("large.img", Image(0x3FC00));
    EXPECT_EQ(WriteFx3Image("large.img", nullptr, nullptr), Fx3Result::TooLarge);
    EXPECT_EQ(WriteFirmwareFile("large.img", nullptr), -1);
    EXPECT_TRUE(gEepromWrites.empty());
    EXPECT_EQ(WriteFirmwareFile("missing.img", nullptr), -1);
    EXPECT_EQ(WriteFx3Image(nullptr, nullptr, nullptr), Fx3Result::CannotRead);

    // A block lost on its way: what an earlier image left there reads back.
    Save("other.img", std::vector<uint8_t>(300, 0x55));
    EXPECT_EQ(WriteFirmwareFile("other.img", nullptr), 0);
    Save("small.img", Image(300));
    gFx.writeeeprom = LosingWrite;
    EXPECT_EQ(WriteFx3Image("small.img", nullptr, nullptr), Fx3Result::VerifyFailed);
    EXPECT_EQ(WriteFirmwareFile("small.img", nullptr), -1);
}

TEST_F(FirmwareTest, WithoutModuleANothingIsWritten)
{
    Save("fx3v11.img", Image(100));
    gModuleRecord[0].Opened = 0;
    EXPECT_EQ(WriteFx3Image("fx3v11.img", nullptr, nullptr), Fx3Result::NoModule);
    EXPECT_TRUE(gEepromWrites.empty());
}

// The about dialog's button: the file asked for, CalibBusy held while writing and cleared after,
// the current directory kept, and the outcome shown for 3 s.
TEST_F(FirmwareTest, LoadFx3FirmwareAsksForTheFileAndShowsTheOutcome)
{
    int dialog = 0;
    EXPECT_EQ(LoadFx3Firmware(nullptr, 0), 1);
    CalibBusy = 1;
    EXPECT_EQ(LoadFx3Firmware(&dialog, 0), 1);
    CalibBusy = 0;
    EXPECT_TRUE(Logged("AskOpenFileName").empty());

    // Cancelled: nothing shown, the flag clear.
    EXPECT_EQ(LoadFx3Firmware(&dialog, 0), -1);
    EXPECT_EQ(Logged("AskOpenFileName "), std::vector<std::string>{"80"});
    EXPECT_EQ(CalibBusy, 0u);
    EXPECT_TRUE(Logged("ShowWaitInfo").empty());
    EXPECT_STREQ(gHardware.Fx3FileName, "fx3v11.img");

    static std::string offered;
    static std::filesystem::path elsewhere;
    elsewhere = std::filesystem::current_path() / "images";
    std::filesystem::create_directories(elsewhere);
    const std::filesystem::path start = std::filesystem::current_path();
    Save("images/new.img", Image(200));
    Save("images/big.img", Image(0x40000));
    for (const auto& [name, result, text] :
         {std::tuple{"new.img", 0, std::string("done, please power down and restart 3000")},
          {"big.img", -1, std::string("The FX3 firmware file ") + (elsewhere / "big.img").string() +
                              " is too large: nothing written 3000"}}) {
        SCOPED_TRACE(name);
        DoubleLog().clear();
        static std::string chosen;
        chosen = (elsewhere / name).string();
        AskFileNameHook = [](bool save, int code, char* file, const char* title) {
            offered = file;
            EXPECT_FALSE(save);
            EXPECT_STREQ(title, "Load FX3 Firmware File");
            std::filesystem::current_path(elsewhere); // as the dialog may do
            std::snprintf(file, 256, "%s", chosen.c_str());
            EXPECT_EQ(CalibBusy, 1u);
            return 1;
        };
        EXPECT_EQ(LoadFx3Firmware(&dialog, 0), result);
        AskFileNameHook = nullptr;
        EXPECT_EQ(CalibBusy, 0u);
        EXPECT_EQ(std::filesystem::current_path(), start);
        EXPECT_EQ(Logged("ShowWaitInfo "), std::vector<std::string>{text});
    }
    EXPECT_EQ(offered, (elsewhere / "new.img").string()) << "the name chosen last is offered";
}
