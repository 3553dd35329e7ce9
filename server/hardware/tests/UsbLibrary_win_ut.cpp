// The server's binding of "ferrox.dll" by name, and its register access and bulk reads through
// the library's exports (the simulated modules under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ModalUi.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"

namespace {

struct Captured {
    std::vector<std::string> texts;
};

// Stands in for the message box: it records caption and text joined by a bar and returns IDOK at
// once, so no test waits for a user.
INT_PTR Answer(const ModalUiRequest* r, void* ctx)
{
    static_cast<Captured*>(ctx)->texts.push_back(std::string(r->caption) + "|" + r->text);
    return IDOK;
}

// SetUp writes the simulation's settings and installs the hook before a test loads the library.
// Open calls through gFx, so it needs a successful LoadUsbLibrary first.
class UsbLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // The process id in the file name and in the control name keeps test processes that run at
        // the same time apart.
        ini_ = std::string(tmp) + "usb_library_ut_" + std::to_string(GetCurrentProcessId()) + ".ini";
        std::ofstream(ini_, std::ios::binary)
            << "devices=2\ncontrol=USB_LIBRARY_UT_" << GetCurrentProcessId()
            << "\nrate=2000\nmintransfer=1024\n[device1]\nboard=0xC18\nfwid=FXFW-V1M\n";
        SetEnvironmentVariableA("FERROXSIM_INI", ini_.c_str());
        SetModalUiHook(Answer, &captured_);
    }
    void TearDown() override
    {
        for (int m = kMaxModules - 1; m >= 0; --m) CloseRegisterMutex(m);
        for (int m = kMaxModules - 1; m >= 0; --m) {
            // The modules are closed before FreeUsbLibrary, which nulls the entry points. The test
            // of fxclose covers the cases that never bound the library or have already freed it.
            if (IsFxHandle(gFxHandle[m]) && gFx.fxclose) gFx.fxclose(m, &gFxDevTable);
            gFxHandle[m] = 0;
        }
        FreeUsbLibrary();
        SetModalUiHook(nullptr, nullptr);
        DeleteFileA(ini_.c_str());
    }
    int Open()
    {
        gFxDevTable = FxDevTable{};
        std::strcpy(gFxDevTable.FpgaFile, "veror_fpga_03_54.bin");
        // Every slot is tried, though the settings name two devices; a slot without a valid handle
        // is marked absent and gets no register mutex.
        for (int m = 0; m < kMaxModules; ++m) {
            ClearModuleRecord(gModuleRecord[m]);
            gFxHandle[m] = gFx.fxopen(m, &gFxDevTable);
            if (!IsFxHandle(gFxHandle[m])) {
                gModuleRecord[m].Absent = 1;
                continue;
            }
            gModuleRecord[m].Opened = 1;
            gModuleRecord[m].MinTransfer = gFxDevTable.Device[m].MinTransfer;
            gModuleRecord[m].BulkTimeout = 500;
            CreateRegisterMutex(m);
        }
        return static_cast<int>(gFxDevTable.DeviceCount);
    }
    std::string ini_;
    Captured captured_;
};

} // namespace

TEST_F(UsbLibrary, MissingLibraryIsReportedAndLeavesEveryEntryPointNull)
{
    EXPECT_EQ(LoadUsbLibraryNamed("ferrox_not_there.dll"), 0);
    ASSERT_EQ(captured_.texts.size(), 1u);
    // The message names ferrox.dll although another name was asked for: the text does not follow
    // the argument.
    EXPECT_EQ(captured_.texts[0], "KORV Server|ferrox.dll not found");
    EXPECT_EQ(gFx.writefx, nullptr);
    EXPECT_EQ(WriteRegister(0, 0x8024, 1), -1);
}

TEST_F(UsbLibrary, BindsTheNineEntryPointsByNameOnce)
{
    ASSERT_EQ(LoadUsbLibrary(), 1);
    for (const FxEntryName& e : kFxEntryNames) {
        // The entry points have different function types, so the pointer is copied as bytes from
        // its offset in gFx and only compared with null.
        void* p;
        std::memcpy(&p, reinterpret_cast<const char*>(&gFx) + e.offset, sizeof p);
        EXPECT_NE(p, nullptr) << e.name;
    }
    FxEntryPoints before = gFx;
    EXPECT_EQ(LoadUsbLibrary(), 1);
    EXPECT_EQ(std::memcmp(&before, &gFx, sizeof gFx), 0);
    EXPECT_TRUE(captured_.texts.empty());
    FreeUsbLibrary();
    EXPECT_EQ(gFx.fxopen, nullptr);
}

TEST_F(UsbLibrary, RegistersAndBulkReadsThroughTheLibrary)
{
    ASSERT_EQ(LoadUsbLibrary(), 1);
    ASSERT_EQ(Open(), 2);
    EXPECT_EQ(gModuleRecord[0].MinTransfer, 1024u);
    int status;
    // Module 1 answers with the board number and firmware id of the [device1] section; module 0
    // keeps the simulation's defaults, hence the different IsFx3FwV11 results below.
    EXPECT_EQ(ReadRegister(1, 0, &status), 0x0C18);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(IsFx3FwV11(0), 1);
    EXPECT_EQ(IsFx3FwV11(1), 0);

    // A write address is the register number with bit 15 set: 0x8013 writes register 0x13.
    const uint16_t prog[][2] = {{0x8007, 1}, {0x8013, 2001}, {0x8016, 2001}, {0x800C, 0xFF}, {0x800F, 9},
                                {0x8000, 8}, {0x8000, 1}, {0x8007, 2}};
    for (const auto& p : prog) ASSERT_EQ(WriteRegister(0, p[0], p[1]), 0);
    // No test clock is advanced here, so real time has to pass until at least one whole transfer
    // of 1024 bytes is there.
    Sleep(50);
    std::vector<uint8_t> buf(65536);
    uint32_t n = 0;
    EXPECT_EQ(ReadBulkData(0, buf.data(), 65536, &n), 0);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(n % 1024, 0u);
    // The first word is the start marker of sweep 1.
    uint64_t w;
    std::memcpy(&w, buf.data(), 8);
    EXPECT_EQ(w & 0x1F, 6u);
    EXPECT_EQ((w >> 43) & 0xFFFFF, 1u);
    // The latched sweep counter over the register protocol.
    WriteRegister(0, 0x8030, 2);
    WriteRegister(0, 0x8030, 0);
    // Reading 0x1C requests the group 0x1C to 0x1F, so the shadow of 0x1F is filled as well.
    EXPECT_GT(ReadRegister(0, 0x1C, &status), 0);
    EXPECT_EQ(gModuleRecord[0].RegisterShadow[0x1F], ReadRegister(0, 0x1F, &status));
}
