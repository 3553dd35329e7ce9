// The spectra's sections as the system makes them, seen from a second process.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildJob_win.h"
#include "Defaults.h"
#include "Doubles.h"
#include "Messages.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

// The path keeps its final separator, so a file name can be appended directly. With no separator
// in it, npos + 1 wraps to 0 and the result is empty.
std::string Folder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// The process id in the name keeps test processes that run at the same time from sharing a file.
std::string TempFile(const char* tag)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "korv_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".txt";
}

std::vector<std::string> Lines(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The peer process; ended on every path.
class Peer {
public:
    explicit Peer(const std::string& arguments)
    {
        std::string command = "\"" + Folder() + "section_peer.exe\" " + arguments;
        started_ = StartEndingWithThisProcess(nullptr, command, pi_);
    }
    ~Peer()
    {
        if (!started_) return;
        // A wait of 0 ms only asks whether the peer is still running, so one that has ended keeps
        // its own exit code. This covers a test that leaves early on a failed ASSERT.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 9);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    bool Started() const { return started_ != FALSE; }
    // The exit code, or -1 when it did not end in time.
    int Wait(DWORD ms)
    {
        // The peer's own codes are 0 to 3, so -1 cannot be mistaken for one of them.
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<int>(code);
    }

private:
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

class SharedSectionsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ReleaseSections();
        DeleteFileA(result_.c_str());
    }

    // A server with `devices` modules after its start-up defaults, its sections laid out.
    void Start(int devices)
    {
        // A test may call Start repeatedly; the sections of the previous round go first, so each
        // round lays out its own.
        ReleaseSections();
        ResetServer(devices);
        ASSERT_EQ(CreateSharedSections(), 1);
        InitDefaults();
        ASSERT_EQ(AllocSpectra(), 0);
    }

    std::string result_ = TempFile("peer");
};

TEST_F(SharedSectionsTest, SecondProcessReadsWhatTheServerWrote)
{
    for (int devices : {1, 2, 4}) {
        Start(devices);
        std::string arguments = "read \"" + result_ + "\"";
        std::vector<unsigned long long> sums(devices);
        for (int m = 0; m < devices; ++m) {
            uint32_t* counts = SpecCounts(m);
            ASSERT_NE(counts, nullptr);
            for (uint32_t i = 0; i < 4096; ++i) {
                // The offset differs per module, so swapped sections would show in the sums:
                // 12482560 for spectrum 0, 16578560 for spectrum 1.
                counts[i] = i + 1000u * (m + 1);
                sums[m] += counts[i];
            }
            arguments += " " + std::to_string(m);
        }
        {
            // The peer writes its file just before it exits, so the file is read only after the
            // wait.
            Peer peer(arguments);
            ASSERT_TRUE(peer.Started());
            ASSERT_EQ(peer.Wait(20000), 0);
        }
        const std::vector<std::string> lines = Lines(result_);
        ASSERT_EQ(lines.size(), static_cast<size_t>(devices + 1)) << devices;
        // Spectrum 1 is input 2 of module A with one module, else input 1 of module B.
        EXPECT_EQ(lines[0], devices == 1 ? "name A2 specA2.asc" : "name B1 specB1.asc");
        // 4096 channels of 4 bytes are 16384 bytes, a whole number of 4096-byte pages, so the
        // region size the peer reports is exact.
        for (int m = 0; m < devices; ++m)
            EXPECT_EQ(lines[m + 1], "S0_" + std::to_string(m) + " 16384 " + std::to_string(sums[m])) << devices;
    }
}

TEST_F(SharedSectionsTest, ReLayoutWarnsBeforeTheSectionGoesAndAnnouncesAfter)
{
    Start(1);
    SpecCounts(0)[1] = 12345;
    // Start has already laid out the sections; clearing the mark here lets the check below see the
    // second layout alone.
    gSections.LayoutChanged = 0;
    Peer peer("frame \"" + result_ + "\" 0");
    ASSERT_TRUE(peer.Started());
    // Waits up to 10 s (200 x 50 ms), because the peer's window must exist before the layout sends
    // its warning.
    for (int i = 0; i < 200 && !FindWindowA(kFrameClass, nullptr); ++i) Sleep(50);
    ASSERT_NE(FindWindowA(kFrameClass, nullptr), nullptr);

    gSetting[0].range = 8192;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(gSections.LayoutChanged.load(), 1u);
    // This posts 139 and then 162, and the peer ends at 162.
    PostLayoutStatus();
    ASSERT_EQ(peer.Wait(20000), 0);
    // At 160 the old section still held its counts; at 139 the new one is there, empty.
    EXPECT_EQ(Lines(result_), (std::vector<std::string>{"160 12345", "139 32768 0", "162"}));
}

TEST_F(SharedSectionsTest, SectionHeldSmallerByAClientIsNotMappedLarger)
{
    Start(1);
    // The server's own section must go first, or creating the name below would just open it at its
    // full size.
    FreeSpectrumMemory(5);
    // A client still holds an older, smaller section of the same name.
    HANDLE old = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "KORV_S0_5");
    ASSERT_NE(old, nullptr);
    // 4096 channels need 16384 bytes, but Windows hands back the existing 4096-byte object for a
    // name in use.
    gSetting[5].range = 4096;
    EXPECT_EQ(MapSpectrumMemory(5), 0);
    EXPECT_EQ(gSections.views[5].countsview, nullptr);
    EXPECT_EQ(gSections.views[5].countsmap, nullptr);
    // Closing the last handle frees the name, so the next attempt can create the section at full
    // size.
    CloseHandle(old);
    EXPECT_EQ(MapSpectrumMemory(5), 1);
    EXPECT_NE(gSections.views[5].countsview, nullptr);
}

} // namespace
