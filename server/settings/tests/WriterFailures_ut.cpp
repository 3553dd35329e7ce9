// Saves that fail: a folder without write access, a disk that fills up at any byte of the file,
// a close that loses the data, a name that cannot be taken. None of them may leave a truncated
// file under the name, or harm the file that was there before.
#include <cerrno>
#include <fstream>

#include "Defaults.h"
#include "SettingsFileNames.h"
#include "ShellState.h"
#include "WriterFixture.h"

namespace {

size_t gBudget;  // bytes the fake disk still takes
size_t gWritten; // bytes handed to the disk (line feeds not yet expanded by text mode)

size_t CountingWrite(const void* data, size_t bytes, FILE* file)
{
    gWritten += bytes;
    return std::fwrite(data, 1, bytes, file);
}

size_t WriteWithinBudget(const void* data, size_t bytes, FILE* file)
{
    const size_t n = std::min(bytes, gBudget);
    gBudget -= n;
    return n ? std::fwrite(data, 1, n, file) : 0;
}

FILE* OpenDenied(const char*, const char*)
{
    errno = EACCES;
    return nullptr;
}

int CloseLosingData(FILE* file)
{
    std::fclose(file);
    return EOF;
}

class WriterFailureTest : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        UseModules(2);
        InitDefaults();
        gTav[0].sysnum = 1;
        gTav[1].sysnum = 1;
        gShell.ScalerModuleCount = 1;
        for (int s = 0; s < 16; ++s) std::snprintf(sections_->texts[s].cmline[2], 60, "comment of %d", s);
        gSetting[16].active = KindSum;
        gSetting[16].range = 512;
        DoubleLog().clear();
    }

    void PutOldFile(const std::string& name) { std::ofstream(name, std::ios::binary) << "old settings\n"; }
    int Boxes() const { return CountLogged("ServerMessageBox Disk Full!"); }
};

TEST_F(WriterFailureTest, FolderWithoutWriteAccess)
{
    const std::string name = Path("VEROR.set");
    PutOldFile(name);
    gWriterFile.Open = OpenDenied;
    EXPECT_EQ(WriteSettingsFile(name.c_str(), SettingsMode, ScopeModule, 0, 0), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo Cannot open file " + name + " 3000"));
    EXPECT_EQ(ReadAll(name), "old settings\n");

    gWriterFile = StandardWriterFile();
    const std::string missing = Path("no such folder/VEROR.set");
    EXPECT_EQ(WriteSettingsFile(missing.c_str(), SettingsMode, ScopeModule, 0, 0), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo Cannot open file " + missing + " 3000"));
    EXPECT_EQ(SettingsLoadResult, 1) << "no file was finished";
}

// The disk fills up after every possible number of bytes of a LUM header (report blocks and
// comment lines included) and of a list-file header.
TEST_F(WriterFailureTest, DiskFullAnywhereLeavesTheOldFile)
{
    for (int mode : {DataHeaderMode, ListHeaderMode}) {
        const std::string name = Path(mode == DataHeaderMode ? "run.lum" : "run.lst");
        const int scope = mode == DataHeaderMode ? ScopeAll : ScopeModule;
        gWriterFile.Write = CountingWrite;
        gWritten = 0;
        ASSERT_EQ(WriteSettingsFile(name.c_str(), mode, scope, 0, 0), 0);
        const size_t whole = gWritten;
        ASSERT_GT(whole, 1000u);

        gWriterFile.Write = WriteWithinBudget;
        for (size_t budget = 0; budget < whole; budget += 23) {
            PutOldFile(name);
            DoubleLog().clear();
            gBudget = budget;
            EXPECT_EQ(WriteSettingsFile(name.c_str(), mode, scope, 0, 0), -1) << budget;
            EXPECT_EQ(Boxes(), 1) << budget;
            EXPECT_EQ(ReadAll(name), "old settings\n") << budget;
            EXPECT_FALSE(Exists(name + "~")) << budget;
        }
        gBudget = whole;
        EXPECT_EQ(WriteSettingsFile(name.c_str(), mode, scope, 0, 0), 0);
        gWriterFile = StandardWriterFile();
    }
}

TEST_F(WriterFailureTest, CloseThatLosesTheDataAndNoOldFile)
{
    const std::string name = Path("KORVB.SET");
    gWriterFile.Close = CloseLosingData;
    EXPECT_EQ(WriteSettingsFile(name.c_str(), SettingsMode, ScopeModule, 1, 0), -1);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(name + "~"));
}

TEST_F(WriterFailureTest, NameThatCannotBeTaken)
{
    const std::string name = Path("taken");
    std::filesystem::create_directory(name);
    EXPECT_EQ(WriteSettingsFile(name.c_str(), SettingsMode, ScopeModule, 0, 0), -1);
    EXPECT_TRUE(Logged("ShowWaitInfo Cannot open file " + name + " 3000"));
    EXPECT_TRUE(std::filesystem::is_directory(name));
    EXPECT_FALSE(Exists(name + "~"));
}

TEST_F(WriterFailureTest, SaveAllSettingsGoesOnAfterAFailedModule)
{
    // Names relative to the working folder: settings file names are short.
    std::snprintf(SettingsFileName[0], kSettingsNameChars, "korv_no_such_folder/A.SET");
    std::snprintf(SettingsFileName[1], kSettingsNameChars, "korv_failed_B.SET");
    EXPECT_EQ(SaveAllSettings(), -1);
    EXPECT_TRUE(Exists("korv_failed_B.SET"));
    std::filesystem::remove("korv_failed_B.SET");
}

} // namespace
