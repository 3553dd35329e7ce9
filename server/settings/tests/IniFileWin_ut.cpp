// KORV.INI rewritten and the evaluation library loaded through the real Win32 side.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EvalDll.h"
#include "IniFile.h"
#include "ModalUi.h"
#include "ServerState.h"
#include "Settings.h"
#include "SettingsReader.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in a folder of its own as the current directory, where KORV.INI lives.
class IniFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("korv_ini_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        // With the hook in place no message box waits for a user. It holds this fixture's address,
        // so TearDown has to remove it before the object is gone.
        SetModalUiHook(&IniFolderTest::Answer, this);
        ResetServerState();
    }
    void TearDown() override
    {
        SetModalUiHook(nullptr, nullptr);
        // The order matters on Windows: a loaded DLL's file and a process's current directory
        // cannot be deleted, so the library goes first, then the directory is left, and the folder
        // is removed last.
        FreeEvalDll();
        fs::current_path(home_);
        std::error_code ec;
        // The error code overload keeps a test that has no KORV.INI from throwing here.
        fs::permissions(folder_ / kIniFileName, fs::perms::owner_all, ec);
        fs::remove_all(folder_, ec);
    }

    // Static, as the hook takes a plain function with a context pointer. Each box is kept as
    // caption, bar and text, and answered with OK.
    static INT_PTR Answer(const ModalUiRequest* r, void* context)
    {
        auto* self = static_cast<IniFolderTest*>(context);
        self->boxes_.push_back(std::string(r->caption) + "|" + r->text);
        return IDOK;
    }

    static void Write(const char* name, const std::string& bytes)
    {
        // Binary mode keeps CR LF and a lone LF as given, and the temporary stream closes the file
        // at the end of the statement.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path home_;
    fs::path folder_;
    std::vector<std::string> boxes_;
};

TEST_F(IniFolderTest, SetIniKeyRewritesOneKeyAndKeepsEveryOtherByte)
{
    // A line longer than 255 characters that carries the key past its 255th character, a line
    // with LF alone, and a last line without line feed.
    const std::string longLine = ";" + std::string(254, '-') + "speed=0\r\n";
    // Speed=3 shows that the key matches in either case and is rewritten in the caller's spelling.
    // In longLine, speed= starts at offset 255 and has to stay untouched.
    const std::string ini = "devices=4\r\n"
                            "Speed=3\r\n" +
                            longLine +
                            "type=4,4,4,4\n"
                            "evaldll=\r\n"
                            "lowpass=1";
    Write(kIniFileName, ini);

    EXPECT_EQ(SetIniKey("speed=", "4,4,4,4"), 0);
    EXPECT_EQ(Read(kIniFileName), "devices=4\r\n"
                                  "speed=4,4,4,4\r\n" +
                                      longLine +
                                      "type=4,4,4,4\n"
                                      "evaldll=\r\n"
                                      "lowpass=1");
    EXPECT_FALSE(fs::exists("KORV.IN1"));
    EXPECT_TRUE(boxes_.empty());

    EXPECT_EQ(SetIniKey("lowpass=", "0"), 0);
    // The last ten characters are the line feed and lowpass=0, so nothing was added after the
    // value.
    EXPECT_EQ(Read(kIniFileName).substr(Read(kIniFileName).size() - 10), "\nlowpass=0");
}

TEST_F(IniFolderTest, SetIniKeyWithoutKorvIniAsksTheUser)
{
    EXPECT_EQ(SetIniKey("tofnum=", "4,8,8,8"), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "KORV Server|Please edit KORV.INI and set tofnum=4,8,8,8 !\n");
    EXPECT_FALSE(fs::exists(kIniFileName));
}

TEST_F(IniFolderTest, SetIniKeyThatCannotReplaceTheFileLeavesItAsItWas)
{
    const std::string ini = "type=4\r\n";
    Write(kIniFileName, ini);
    // A KORV.INI held open without sharing cannot be replaced.
    HANDLE held = CreateFileA(kIniFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const int result = SetIniKey("type=", "6");
    // Sharing is denied for reading too, so the handle has to be closed before Read can open the
    // file.
    CloseHandle(held);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Read(kIniFileName), ini);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "KORV Server|Please edit KORV.INI and set type=6 !\n");
}

fs::path ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

TEST_F(IniFolderTest, EvaldllLoadsTheLibraryFromTheServerFolder)
{
    int index = kIniIndex;
    // The .so ending is replaced by .dll before loading; below, a bare CwdOnly gets .dll added.
    ASSERT_EQ(ReadSettingLine("evaldll=EvalTest.so", &index), 0);
    EXPECT_STREQ(gIni.evaldll, "EvalTest.dll");
    ASSERT_EQ(EvalDllLoaded.load(), 1u);
    int32_t block[3] = {};
    EvalBuf(3, 8, 0x21, block, 3);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1], 8);
    EXPECT_EQ(block[2], 0x21);
    EXPECT_TRUE(boxes_.empty());

    // A library in the current directory only is not loaded.
    fs::copy_file(ProgramFolder() / "EvalTest.dll", "CwdOnly.dll");
    // The copy is a loadable library, so only its place can make this fail. The line still returns
    // 0, but the library loaded before is dropped and EvalBuf becomes null.
    ASSERT_EQ(ReadSettingLine("evaldll=CwdOnly", &index), 0);
    EXPECT_EQ(EvalDllLoaded.load(), 0u);
    EXPECT_EQ(EvalBuf, nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "KORV Server|CwdOnly.dll not found");
}

} // namespace
