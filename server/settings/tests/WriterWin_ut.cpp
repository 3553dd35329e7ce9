// The Win32 side of the settings writer and loader: the file dialogs through the modal-UI
// seam, the shaped-ROI library's list of a display, the main window's place, and a file that
// another program reads while the writer replaces it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "FileDialogs.h"
#include "ModalUi.h"
#include "ProiBind.h"
#include "ProiLib.h"
#include "ProiLib_win.h"
#include "ShellState.h"
#include "WindowPlace.h"
#include "WriterFile.h"

namespace {

// Carries data both ways between a test and the dialog hook: answer and chosenIndex are set by the
// test as the user's reply, the other fields are filled from the request.
struct Seen {
    ModalUiKind kind{};
    std::string filters;
    DWORD index = 0;
    DWORD flags = 0;
    std::string title;
    std::string initial;
    BOOL answer = TRUE;
    DWORD chosenIndex = 0;
};

// Runs in place of the real dialog. It records what the caller asked for, then replies as a user
// would: on TRUE it writes a path into the caller's buffer, on FALSE it leaves the buffer and the
// filter index alone.
INT_PTR Answer(const ModalUiRequest* request, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    const OPENFILENAMEA* ofn = request->ofn;
    seen.kind = request->kind;
    const char* p = ofn->lpstrFilter;
    // The filter is a run of null-terminated strings closed by an empty one, so "A\0*.A\0\0" is
    // recorded as "A|*.A|". The text is appended and not cleared between calls, so a test that
    // compares it must do so after its first dialog.
    while (*p) {
        seen.filters += p;
        seen.filters += '|';
        p += std::strlen(p) + 1;
    }
    seen.index = ofn->nFilterIndex;
    seen.flags = ofn->Flags;
    seen.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    seen.initial = ofn->lpstrFile;
    if (seen.answer) {
        std::snprintf(ofn->lpstrFile, ofn->nMaxFile, "C:\\data\\chosen.ctl");
        // Zero keeps the index the dialog was opened with, as when the user accepts the
        // preselected filter.
        if (seen.chosenIndex) request->ofn->nFilterIndex = seen.chosenIndex;
    }
    return seen.answer;
}

// The hook holds a pointer to seen_, so it has to be taken out before the fixture object is
// destroyed.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { SetModalUiHook(Answer, &seen_); }
    void TearDown() override { SetModalUiHook(nullptr, nullptr); }
    Seen seen_;
};

TEST_F(FileDialogTest, SaveDialogOfControlFiles)
{
    char name[kFileDialogNameChars] = "PROI.CTL";
    EXPECT_EQ(AskSaveFileName(nullptr, 10, name, "Save Polygonal ROIs of X"), 1);
    EXPECT_EQ(seen_.kind, ModalSaveFile);
    EXPECT_EQ(seen_.filters, "Control Files (*.CTL)|*.CTL|");
    EXPECT_EQ(seen_.index, 1u);
    EXPECT_EQ(seen_.title, "Save Polygonal ROIs of X");
    EXPECT_EQ(seen_.initial, "PROI.CTL");
    EXPECT_TRUE(seen_.flags & OFN_HIDEREADONLY);
    EXPECT_FALSE(seen_.flags & OFN_FILEMUSTEXIST);
    EXPECT_STREQ(name, "C:\\data\\chosen.ctl");

    // The return value follows the filter index after the dialog closes: 1 above, where the
    // preselected filter was kept, and 2 here. A cancelled dialog gives 0.
    seen_.chosenIndex = 2;
    EXPECT_EQ(AskSaveFileName(nullptr, 20, name, "Save"), 2) << "the filter the user chose";
    seen_.answer = FALSE;
    EXPECT_EQ(AskSaveFileName(nullptr, 20, name, "Save"), 0);
}

TEST_F(FileDialogTest, OpenDialogDemandsAnExistingFile)
{
    char name[kFileDialogNameChars] = "";
    EXPECT_NE(AskOpenFileName(nullptr, 52, name, "Load"), 0);
    EXPECT_EQ(seen_.kind, ModalOpenFile);
    // Request 52 preselects the third of the five filters, CSV, whose pattern is *.LUM as well.
    EXPECT_EQ(seen_.index, 3u);
    EXPECT_EQ(seen_.filters, "ASCII (*.LUM)|*.LUM|Binary (*.LUM)|*.LUM|CSV (*.CSV)|*.LUM|Control Files (*.CTL)|*.CTL|"
                             "Config Files (*.SET)|*.SET|");
    EXPECT_TRUE(seen_.flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(seen_.flags & OFN_HIDEREADONLY);
    seen_.answer = FALSE;
    EXPECT_EQ(AskOpenFileName(nullptr, 52, name, "Load"), 0);
    EXPECT_EQ(AskOpenFileName(nullptr, 95, name, "Load"), 0) << "no such group";
}

ProiEntry gEntries[2];
ProiPoint gPoints[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
int32_t gCounts[1] = {4};

// Only display 9 has ROIs. The entries handed out point to the globals above, so nothing has to be
// freed.
int FakeGetDspProis(int display, ProiEntry** entries)
{
    if (display != 9) return 0;
    entries[0] = &gEntries[0];
    entries[1] = &gEntries[1];
    return 2;
}

TEST(ProiLibWin, ListsTheRoisOfADisplay)
{
    gEntries[0] = ProiEntry{};
    gEntries[0].desc.id = 1000;
    gEntries[0].desc.shape = ProiPolygon;
    gEntries[0].desc.segments = 1;
    gEntries[0].desc.points = 4;
    gEntries[0].pointsview = gPoints;
    gEntries[0].countsview = gCounts;
    gEntries[1] = gEntries[0];
    // The fake still reports two ROIs, but the call through gProi must return 1: an entry without
    // points is left out.
    gEntries[1].pointsview = nullptr; // a ROI whose sections this process could not map

    // A library that lacks the function leaves the pointer in gProi null, so callers can test for
    // it; binding again with the function present sets it.
    ProiApi api{};
    UseProiLibrary(api);
    EXPECT_EQ(gProi.GetDspProis, nullptr);
    api.GetDspProis = FakeGetDspProis;
    UseProiLibrary(api);
    ASSERT_NE(gProi.GetDspProis, nullptr);
    ShapedRoiView views[kMaxShapedRoisOfDisplay];
    ASSERT_EQ(gProi.GetDspProis(9, views, kMaxShapedRoisOfDisplay), 1);
    EXPECT_EQ(views[0].id, 1000);
    EXPECT_EQ(views[0].points, 4);
    // The points are read as a flat row of x and y, so index 6 is the x of the fourth point, {7,
    // 8}.
    EXPECT_EQ(views[0].xy[6], 7);
    EXPECT_EQ(views[0].counts[0], 4);
    EXPECT_EQ(gProi.GetDspProis(3, views, kMaxShapedRoisOfDisplay), 0);
    ForgetProiLibrary();
}

TEST(WindowPlaceWin, MainWindowRectAndPlace)
{
    // A popup without caption or border gets exactly the size asked for. It is created without
    // WS_VISIBLE, so the visibility check below shows that PlaceMainWindow also shows the window.
    const HWND w = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 50, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    gShell.MainWindow = w;
    int32_t left, top, width, height;
    ASSERT_TRUE(MainWindowRect(&left, &top, &width, &height));
    EXPECT_EQ(left, 50);
    EXPECT_EQ(top, 60);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    PlaceMainWindow(120, 130);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_TRUE(IsWindowVisible(w));
    DestroyWindow(w);
    // The handle is dead after DestroyWindow, so the shared state must drop it; without a main
    // window MainWindowRect reports failure.
    gShell.MainWindow = nullptr;
    EXPECT_FALSE(MainWindowRect(&left, &top, &width, &height));
}

// Binary mode keeps the carriage returns, which the comparison with "\r\n" below depends on.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another program reads the file (a viewer, a virus scanner, a client polling it) at the moment
// the writer gives the new file its name. One that lets go a moment later: the file is replaced
// whole, whichever sharing the reader asked for. One that keeps it open: the save fails after a
// bounded wait, the older file stays as it was and the working file is gone.
TEST(WriterFileWin, AFileThatAnotherProgramReadsMeanwhileIsReplacedWholeOrKeptAsItWas)
{
    // None of the readers grants FILE_SHARE_DELETE, so Windows refuses to replace or delete the
    // file for as long as the handle is open.
    const struct {
        const char* reader;
        DWORD share;
        bool letsGo;
    } readers[] = {
        {"the C library's reader (others may read and write), for a moment", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a reader that lets others read only, for a moment", FILE_SHARE_READ, true},
        {"a reader that keeps the file open", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korv_writer_held";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "HELD.LUM").string();
    constexpr char kOlder[] = "an earlier run\n";
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        // The temporary stream closes at the end of this statement, so the older file is complete
        // before the reader opens it.
        std::ofstream(name, std::ios::binary) << kOlder;
        HANDLE held = CreateFileA(name.c_str(), GENERIC_READ, r.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // The reader lets go after 300 ms, while Commit is running on the main thread, so Commit
        // has to keep trying for longer than that. In the last case the thread returns at once and
        // the handle stays open throughout Commit.
        std::thread reader([held, &r] {
            if (!r.letsGo) return;
            Sleep(300);
            CloseHandle(held);
        });
        SettingsOut f;
        // Create succeeds although the file is held, because the text goes into the working file,
        // the name with "~" added, until Commit.
        ASSERT_TRUE(f.Create(name.c_str()));
        f.Put(std::string("[LUM A]\nrange=4096\n"));
        const int result = f.Commit();
        // Joining comes first, as the thread uses this round's table entry. The handle is then
        // closed here only if the thread did not do it, so it is closed once in each case.
        reader.join();
        if (!r.letsGo) CloseHandle(held);
        EXPECT_EQ(result, r.letsGo ? 0 : -1);
        // Text mode: the lines end as the display program and a text editor read them.
        EXPECT_EQ(ReadAll(name), r.letsGo ? "[LUM A]\r\nrange=4096\r\n" : kOlder);
        EXPECT_FALSE(std::filesystem::exists(name + "~")) << "no working file left behind";
    }
    std::filesystem::remove_all(folder);
}

} // namespace
