/*
 * Gives each writer test a fixed clock and an emptied folder named after its suite and test, and
 * puts the writer's replaceable functions back afterwards. The working-folder variant then moves
 * the process into that folder, and undoes its own changes before the base teardown deletes it.
 * The two text helpers read a saved file unchanged and split it into lines.
 */
#include "WriterFixture.h"

#include <fstream>
#include <sstream>

#include "FileCalls.h"
#include "SectionTable.h"
#include "SettingsFileNames.h"
#include "SpectrumMemory.h"

namespace {

int64_t FixedNow()
{
    return kFixedNow;
}

// The fixed clock's local time is its UTC time.
bool FixedToLocal(int64_t seconds, std::tm* out)
{
    return ToUtcTime(seconds, out);
}

} // namespace

void WriterTest::SetUp()
{
    ReaderTest::SetUp();
    gWriterClock = WriterClock{FixedNow, FixedToLocal};
    SettingsLoadResult = 1;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("korv_writer_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void WriterTest::TearDown()
{
    gWriterFile = StandardWriterFile();
    gWriterClock = StandardWriterClock();
    gProi = ProiLibApi{};
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ReaderTest::TearDown();
}

std::string WriterTest::ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> WriterTest::Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            // "a\r\nb" gives "a" and "b"; the last line counts even without a line feed.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void WorkFolderTest::SetUp()
{
    WriterTest::SetUp();
    SetSettingsFileName("VEROR.set");
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
}

void WorkFolderTest::TearDown()
{
    for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
    gSections.LayoutChanged = 0;
    SetSettingsFileName("VEROR.set");
    // Leave the folder first: Windows does not delete a process's current folder.
    std::filesystem::current_path(home_);
    WriterTest::TearDown();
}
