// Printing against the server peer: pages recorded as metafiles and played into bitmaps, the
// PRINTQUEUE dialog, a job to the test printer (the PostScript that tools/printer set up, read
// afterwards by Ghostscript in vorlix_print_text), and the printer's failure paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "ModalUi.h"
#include "PrintQueueIds.h"
#include "Printing.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// Input 1: a 64 x 64 map whose channel i holds i; input 2: 1024 channels of 100 counts.
constexpr char kScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n"
    "[CHN2]\r\nrange=1024\r\ncmline1=Flat\r\n;@fill 1 flat 100\r\n";

// Answers the modal requests: message boxes are recorded and confirmed, the PRINTQUEUE dialog is
// answered by `queue` (-1 shows it), a driver's own dialog is cancelled.
struct PrintUi {
    PrintUi() { SetModalUiHook(Hook, this); }
    ~PrintUi() { SetModalUiHook(nullptr, nullptr); }
    static INT_PTR Hook(const ModalUiRequest* r, void* context)
    {
        auto* self = static_cast<PrintUi*>(context);
        if (r->kind == ModalMessageBox) {
            self->messages.push_back(r->text ? r->text : "");
            self->captions.push_back(r->caption ? r->caption : "");
            self->flags.push_back(r->flags);
            return IDOK;
        }
        if (r->kind == ModalPrint) ++self->printDialogs;
        if (r->kind == ModalPrint && r->text && std::strcmp(r->text, "PRINTQUEUE") == 0) {
            ++self->queueDialogs;
            return self->queue ? self->queue() : 0;
        }
        return IDCANCEL;
    }
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<UINT> flags;
    int queueDialogs = 0;
    int printDialogs = 0; // the queue and the driver's set-up
    std::function<INT_PTR()> queue;
};

// The "device" entry of the "windows" section, put back when the test ends.
class DefaultPrinterEntry {
public:
    DefaultPrinterEntry() { GetProfileStringA("windows", "device", "", saved_, sizeof saved_); }
    ~DefaultPrinterEntry() { WriteProfileStringA("windows", "device", saved_); }
    void Set(const char* entry) { WriteProfileStringA("windows", "device", entry); }
    bool Present() const { return saved_[0] != '\0'; }

private:
    char saved_[256] = {};
};

// A page of 1000 x 1400 pixels at 100 pixels per inch with no offsets: the screen stands in
// for the printer.
void PageOfTheTest(int colors)
{
    PrintSettings& s = gPrintSettings;
    s = PrintSettings{};
    SetDefaultPrintSettings(s);
    s.pageWidth = s.printWidth = 1000;
    s.pageHeight = s.printHeight = 1400;
    s.xPixPerInch = s.yPixPerInch = 100;
    s.Colors = colors;
    s.xNum = 1;
    s.yNum = 2;
    s.FF = 0;
}

// A recorded page played into a bitmap of the page's size.
Pixels Play(HENHMETAFILE page)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 1400);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 1000, 1400, BLACKNESS);
    const RECT area{0, 0, 1000, 1400};
    PlayEnhMetaFile(dc, page, &area);
    SelectObject(dc, old);
    DeleteDC(dc);
    Pixels p = ReadBitmap(bitmap);
    DeleteObject(bitmap);
    return p;
}

// Pixels of a rectangle that have a colour (not black, white or a grey of smoothed text).
int Coloured(const Pixels& p, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t v = p.at(x, y);
            n += (v >> 16 & 0xFF) != (v >> 8 & 0xFF) || (v >> 8 & 0xFF) != (v & 0xFF);
        }
    return n;
}

// The texts of a recorded page and where they stand, in page pixels.
struct PageText {
    std::string text;
    POINT at;
};

std::vector<PageText> TextsOf(HENHMETAFILE page)
{
    std::vector<PageText> texts;
    const auto each = [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM context) -> int {
        auto& out = *reinterpret_cast<std::vector<PageText>*>(context);
        if (r->iType != EMR_EXTTEXTOUTW && r->iType != EMR_EXTTEXTOUTA) return 1;
        const EMRTEXT& t = reinterpret_cast<const EMREXTTEXTOUTA*>(r)->emrtext;
        const BYTE* chars = reinterpret_cast<const BYTE*>(r) + t.offString;
        std::string text;
        for (DWORD i = 0; i < t.nChars; ++i)
            text += r->iType == EMR_EXTTEXTOUTW ? static_cast<char>(reinterpret_cast<const wchar_t*>(chars)[i])
                                                 : static_cast<char>(chars[i]);
        out.push_back({text, {t.ptlReference.x, t.ptlReference.y}});
        return 1;
    };
    EnumEnhMetaFile(nullptr, page, each, &texts, nullptr);
    return texts;
}

const PageText* FindText(const std::vector<PageText>& texts, const std::function<bool(const std::string&)>& match)
{
    for (const PageText& t : texts)
        if (match(t.text)) return &t;
    return nullptr;
}

// Counts the program's MessageBeep calls while it lives: the test program's import of the
// function is pointed at a counter and put back afterwards.
class BeepCounter {
public:
    BeepCounter()
    {
        beeps = 0;
        slot_ = ImportSlot("user32.dll", "MessageBeep");
        if (slot_) Point(reinterpret_cast<void*>(&Beep), &saved_);
    }
    ~BeepCounter()
    {
        if (slot_) Point(saved_, nullptr);
    }
    bool Hooked() const { return slot_ != nullptr; }
    static inline int beeps = 0;
    static inline UINT lastType = ~0u;

private:
    static BOOL WINAPI Beep(UINT type)
    {
        ++beeps;
        lastType = type;
        return TRUE;
    }
    void Point(void* to, void** old)
    {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection);
        if (old) *old = *slot_;
        *slot_ = to;
        VirtualProtect(slot_, sizeof(void*), protection, &protection);
    }
    static void** ImportSlot(const char* dll, const char* name)
    {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
            if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
            const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
                base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
            auto** slots = reinterpret_cast<void**>(base + d->FirstThunk);
            for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
                if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) return &slots[i];
            }
        }
        return nullptr;
    }
    void** slot_ = nullptr;
    void* saved_ = nullptr;
};

// Spooler calls that fail, for the job's failure paths; playing counts the pages.
int gPagesPlayed = 0;
BOOL WINAPI PlayAndCount(HDC dc, HENHMETAFILE page, const RECT* area)
{
    ++gPagesPlayed;
    return kSystemPrintJobCalls.playPage(dc, page, area);
}
BOOL WINAPI PlayNothing(HDC, HENHMETAFILE, const RECT*)
{
    ++gPagesPlayed;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
int WINAPI NoAbortProc(HDC, ABORTPROC) { return SP_ERROR; }
int WINAPI NoDocument(HDC, const DOCINFOA*) { return SP_ERROR; }
int WINAPI NoEnd(HDC) { return SP_ERROR; }

void CopyNameToDat(const std::string& name)
{
    std::memset(gServer.dat.datname, 0, sizeof gServer.dat.datname);
    std::memcpy(gServer.dat.datname, name.data(), std::min(name.size(), sizeof gServer.dat.datname - 1));
}

// Restores the system's spooler calls when a test ends.
struct JobCallsGuard {
    ~JobCallsGuard() { gPrintJobCalls = kSystemPrintJobCalls; }
};

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.ready);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        if (run_->Displays().size() == 1u) OpenSpectrumDisplay(1);
        ASSERT_EQ(run_->Displays().size(), 2u);
        map_ = run_->Displays()[0];
        single_ = run_->Displays()[1];
        ASSERT_EQ(RecordOfWindow(map_)->spectrum, 0);
        ToMap();
    }
    void TearDown() override
    {
        gPrintQueue.count = 0;
        run_.reset();
    }
    void ToMap()
    {
        std::thread map([] {
            if (HWND dialog = WaitForDialog("Single Display Options")) {
                SetDlgItemTextA(dialog, 1245, "64");
                SendMessageA(GetDlgItem(dialog, 3), BM_CLICK, 0, 0);
            }
        });
        SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(map_), 0);
        SendMessageA(gFrame.frame, WM_COMMAND, 1013, 0);
        map.join();
        ASSERT_EQ(RecordOfWindow(map_)->viewKind, ViewMap);
    }
    // The queue of the map and the single display, laid out in the zones of the settings.
    void QueueBoth()
    {
        gPrintQueue.count = 0;
        AddPrintQueueEntry(gPrintQueue, RecordOfWindow(map_)->displayIndex);
        AddPrintQueueEntry(gPrintQueue, RecordOfWindow(single_)->displayIndex);
        LayoutPrintQueue(gPrintSettings, gPrintQueue);
    }

    WorkFolder folder_{"", kIni};
    ServerPeer peer_{kScenario};
    std::unique_ptr<FrameRun> run_;
    HWND map_ = nullptr;
    HWND single_ = nullptr;
};

TEST_F(PrintTest, BlackAndWhitePagePlacesTheFiguresAndRestoresTheDisplays)
{
    PageOfTheTest(0);
    gPrintSettings.xThickFct = 3;
    gPrintSettings.yThickFct = 2;
    QueueBoth();
    DisplayRecord& map = *RecordOfWindow(map_);
    DisplayRecord& single = *RecordOfWindow(single_);
    // A fractional tick step and a symbol pen width that is not thickened (128 does not fit).
    map.axis.xStep = 2.5;
    single.symbolSize = 0x4000u | 8u;
    const AxisParams axisBefore = map.axis;
    const DisplayRegion fullBefore = map.full;
    const ColorTable colorsBefore = gColors;
    const Pixels mapBefore = ReadClient(map_), singleBefore = ReadClient(single_);

    const HENHMETAFILE page = RecordPage(1);
    ASSERT_NE(page, nullptr);
    // Everything the figures changed came back exactly.
    EXPECT_EQ(std::memcmp(&map.axis, &axisBefore, sizeof axisBefore), 0);
    EXPECT_EQ(std::memcmp(&map.full, &fullBefore, sizeof fullBefore), 0);
    EXPECT_EQ(single.symbolSize, 0x4000u | 8u);
    EXPECT_EQ(std::memcmp(&gColors, &colorsBefore, sizeof gColors), 0);
    RestoreScreenAfterPrint();
    const Pixels p = Play(page);
    DeleteEnhMetaFile(page);
    EXPECT_EQ(GetFileAttributesA("prnt1.wmf") != INVALID_FILE_ATTRIBUTES, true);

    // Zones of 1000 x 700: the map at (200, 105) 700 x 490, the single view 700 pixels lower.
    const PrintQueueEntry& a = gPrintQueue.entries[0];
    const PrintQueueEntry& b = gPrintQueue.entries[1];
    EXPECT_EQ(a.left, 200);
    EXPECT_EQ(a.top, 105);
    EXPECT_EQ(a.width, 700);
    EXPECT_EQ(a.height, 489); // trunc(0.7 x 700) in floating point
    EXPECT_EQ(b.top, 805);
    const RECT mapArea{a.left + 10, a.top + 10, a.left + a.width - 10, a.top + a.height - 10};
    const RECT singleArea{b.left + 10, b.top + 10, b.left + b.width - 10, b.top + b.height - 10};
    // Black on white only (and the greys of smoothed text), the ramp's cells in black, the flat curve's line in black.
    EXPECT_EQ(Coloured(p, {0, 0, 1000, 1400}), 0);
    EXPECT_GT(p.Count(0x000000, mapArea.left, mapArea.top, mapArea.right, mapArea.bottom),
              (mapArea.right - mapArea.left) * (mapArea.bottom - mapArea.top) / 2);
    EXPECT_GT(p.Count(0x000000, singleArea.left, singleArea.top, singleArea.right, singleArea.bottom), 100);
    EXPECT_GT(p.Count(0xFFFFFF, singleArea.left, singleArea.top, singleArea.right, singleArea.bottom),
              (singleArea.right - singleArea.left) * (singleArea.bottom - singleArea.top) / 2);
    // Nothing right of the map but white (no legend in black and white).
    EXPECT_EQ(p.Count(0x000000, a.left + a.width + 60, a.top, 1000, a.top + a.height), 0);

    // The screen shows its own colours again.
    EXPECT_EQ(gScreenOutput, 1);
    const Pixels mapAfter = ReadClient(map_), singleAfter = ReadClient(single_);
    EXPECT_EQ(mapAfter.data, mapBefore.data);
    EXPECT_EQ(singleAfter.data, singleBefore.data);
}

TEST_F(PrintTest, GreyKeepsTheMapColoursAndPrintsTheSingleViewInBlack)
{
    PageOfTheTest(2);
    gPrintSettings.FF = 1u << 5; // the page number
    QueueBoth();
    const Pixels mapBefore = ReadClient(map_), singleBefore = ReadClient(single_);
    const HENHMETAFILE page = RecordPage(1);
    ASSERT_NE(page, nullptr);
    RestoreScreenAfterPrint();
    const Pixels p = Play(page);
    DeleteEnhMetaFile(page);
    const PrintQueueEntry& a = gPrintQueue.entries[0];
    const PrintQueueEntry& b = gPrintQueue.entries[1];
    EXPECT_GT(Coloured(p, {a.left, a.top, a.left + a.width, a.top + a.height}), a.width * a.height / 2);
    // The single view: its curve in black on white, its frame black, no colour anywhere in it.
    EXPECT_EQ(Coloured(p, {b.left - 60, b.top - 60, b.left + b.width + 60, b.top + b.height + 60}), 0);
    const int inside = (b.width - 20) * (b.height - 20);
    EXPECT_GT(p.Count(0xFFFFFF, b.left + 10, b.top + 10, b.left + b.width - 10, b.top + b.height - 10), inside / 2);
    EXPECT_GT(p.Count(0x000000, b.left + 10, b.top + 10, b.left + b.width - 10, b.top + b.height - 10), 100);
    EXPECT_EQ(p.Count(0x000000, b.left - 1, b.top + 10, b.left, b.top + b.height - 10), b.height - 20);
    EXPECT_EQ(p.Count(0x000000, b.left + 10, b.top + b.height, b.left + b.width - 10, b.top + b.height + 1),
              b.width - 20);
    EXPECT_EQ(ReadClient(map_).data, mapBefore.data);
    EXPECT_EQ(ReadClient(single_).data, singleBefore.data);
    // The page number centred near the bottom of the page.
    EXPECT_GT(p.Count(0x000000, 450, 1355, 550, 1400), 0);
    EXPECT_EQ(p.Count(0x000000, 0, 1355, 400, 1400), 0);
}

TEST_F(PrintTest, QueueDialogBuildsTheQueueAndCancelLeavesItEmpty)
{
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    PrintUi ui;
    ui.queue = [] { return static_cast<INT_PTR>(-1); };
    int listed = -1, queued = -1, afterRemove = -1, left = -1;
    std::string fourth;
    PrintQueueEntry typed{};
    std::thread user([&] {
        HWND dialog = WaitForDialog("Print");
        if (!dialog) return;
        listed = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PQ_DISPLAYS, LB_GETCOUNT, 0, 0));
        SendMessageA(GetDlgItem(dialog, IDC_PQ_ADD_ALL), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, IDC_PQ_ADD_ALL), BM_CLICK, 0, 0);
        queued = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_GETCOUNT, 0, 0));
        // Three zones down a page: the fourth entry starts page 2.
        char line[128] = {};
        SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(line));
        fourth = line;
        // Hand-placed: entry 1 typed onto page 5 at 1 x 1.5 x 2 x 2.5 cm.
        SendMessageA(GetDlgItem(dialog, IDC_PQ_ENABLE), BM_CLICK, 0, 0);
        SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_SETCURSEL, 0, 0);
        SetDlgItemTextA(dialog, IDC_PQ_PAGE, "5");
        SetDlgItemTextA(dialog, IDC_PQ_LEFT, "1");
        SetDlgItemTextA(dialog, IDC_PQ_TOP, "1.5");
        SetDlgItemTextA(dialog, IDC_PQ_WIDTH, "2");
        SetDlgItemTextA(dialog, IDC_PQ_HEIGHT, "2.5");
        SendMessageA(GetDlgItem(dialog, IDC_PQ_CHANGE_ENTRY), BM_CLICK, 0, 0);
        typed = gPrintQueue.entries[0];
        SendMessageA(GetDlgItem(dialog, IDC_PQ_REMOVE), BM_CLICK, 0, 0);
        afterRemove = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_GETCURSEL, 0, 0));
        left = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_GETCOUNT, 0, 0));
        SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    SendMessageA(gFrame.frame, WM_COMMAND, CmdPrint, 0);
    user.join();
    EXPECT_EQ(ui.queueDialogs, 1);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(queued, 4);
    EXPECT_EQ(fourth.substr(0, 8), "004/" + fourth.substr(4, 3) + "\t");
    EXPECT_EQ(fourth.substr(8, 4), "002\t");
    EXPECT_EQ(typed.page, 5);
    EXPECT_EQ(typed.left, 118);   // trunc(1 x 300 / 2.54)
    EXPECT_EQ(typed.top, 177);
    EXPECT_EQ(typed.width, 236);
    EXPECT_EQ(typed.height, 295);
    EXPECT_EQ(afterRemove, 0); // the first removed: the entry that moved up is selected
    EXPECT_EQ(left, 3);
    EXPECT_EQ(gPrintQueue.count, 0);
    EXPECT_TRUE(ui.messages.empty());
}

// A file beside the test program (the test itself runs in a folder of its own), removed first so
// that a reader never reads what an earlier run left.
std::string BesideTheProgram(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (char* slash = std::strrchr(path, '\\')) slash[1] = '\0';
    const std::string file = std::string(path) + name;
    DeleteFileA(file.c_str());
    return file;
}

// The job goes to the test printer's file; vorlix_print_text and vorlix_print_frames read it with
// Ghostscript.
TEST_F(PrintTest, JobToThePostScriptPrinterPrintsEveryPage)
{
    const std::string expectPath = BesideTheProgram("korv_print.expect");
    const std::string framesPath = BesideTheProgram("korv_print.frames");
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    char device[256] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    const char* port = std::strrchr(device, ',');
    ASSERT_NE(port, nullptr);
    DeleteFileA(port + 1);
    PrintUi ui;
    ui.queue = [this] {
        // 2 x 2 zones inside paper margins of half an inch, lines three times as thick, the title
        // line and the page number: the map, the single view twice and the map on page 1, the
        // map alone on page 2.
        PrintSettings& s = gPrintSettings;
        s.xNum = 2;
        s.yNum = 2;
        s.Enable = 1;
        s.HorMargin = std::max(s.xPixPerInch / 2, s.xOffset);
        s.VertMargin = std::max(s.yPixPerInch / 2, s.yOffset);
        s.Colors = 0;
        s.xThickFct = s.yThickFct = 3;
        s.FF = (1u << 2) | (1u << 5);
        gPrintQueue.count = 0;
        for (HWND w : {map_, single_, single_, map_, map_})
            AddPrintQueueEntry(gPrintQueue, RecordOfWindow(w)->displayIndex);
        LayoutPrintQueue(gPrintSettings, gPrintQueue);
        return static_cast<INT_PTR>(1);
    };
    SendMessageA(gFrame.frame, WM_COMMAND, CmdPrint, 0);
    EXPECT_EQ(ui.queueDialogs, 1);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_TRUE(IsWindowEnabled(gFrame.frame));
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExA(port + 1, GetFileExInfoStandard, &info));
    EXPECT_GT(info.nFileSizeLow, 1000u);
    ASSERT_EQ(gPrintQueue.count, 5);
    ASSERT_EQ(gPrintQueue.entries[4].page, 2);
    // Later tests print to the same port: the readers get a copy of this job of its own.
    const std::string job = BesideTheProgram("korv_print_job.ps");
    ASSERT_TRUE(CopyFileA(port + 1, job.c_str(), FALSE));
    // What the pages must show, for the readers of the PostScript: the title of each figure, and
    // where each figure's frame lies on the printable area, with the frame's line widths.
    const PrintSettings& s = gPrintSettings;
    FILE* expect = std::fopen(expectPath.c_str(), "w");
    FILE* frames = std::fopen(framesPath.c_str(), "w");
    ASSERT_NE(expect, nullptr);
    ASSERT_NE(frames, nullptr);
    std::fprintf(expect, "%s\n", job.c_str());
    std::fprintf(frames, "%s\n%d %d %d %d\n", job.c_str(), s.xPixPerInch, s.yPixPerInch, s.xOffset, s.yOffset);
    for (int i = 0; i < gPrintQueue.count; ++i) {
        const PrintQueueEntry& e = gPrintQueue.entries[i];
        const DisplayRecord& d = *DisplayAt(e.display);
        std::fprintf(expect, "%d %s\n", e.page, d.title);
        std::fprintf(frames, "%d %d %d %d %d %d %d %d\n", e.page, e.left, e.top, e.width, e.height,
                     static_cast<int>(d.axis.FramexDepth * s.xThickFct),
                     static_cast<int>(d.axis.FrameyDepth * s.yThickFct), d.axis.FrameStyle);
    }
    std::fclose(expect);
    std::fclose(frames);
}

// Print and Setup Printer without a printer: nothing printed or set up, and the user is told why.
TEST_F(PrintTest, NoDefaultPrinterPrintsNothingAndSaysSo)
{
    DefaultPrinterEntry entry;
    PrintUi ui;
    for (const char* none : {"", "Nobody,,"}) {
        entry.Set(none);
        for (UINT command : {CmdPrint, CmdSetupPrinter}) {
            ui.messages.clear();
            ui.flags.clear();
            SendMessageA(gFrame.frame, WM_COMMAND, command, 0);
            ASSERT_EQ(ui.messages.size(), 1u) << command << " " << none;
            EXPECT_EQ(ui.messages[0], "No printer is installed!");
            EXPECT_EQ(ui.captions.back(), "VORLIX");
            EXPECT_TRUE(ui.flags[0] & MB_ICONEXCLAMATION);
        }
    }
    EXPECT_EQ(ui.printDialogs, 0);
}

TEST_F(PrintTest, PrinterWithoutDeviceContextSaysSo)
{
    DefaultPrinterEntry entry;
    entry.Set("No Such Printer,nosuchdriver.drv,LPT9:");
    PrintUi ui;
    for (UINT command : {CmdPrint, CmdSetupPrinter}) {
        ui.messages.clear();
        SendMessageA(gFrame.frame, WM_COMMAND, command, 0);
        EXPECT_EQ(ui.queueDialogs, 0);
        ASSERT_EQ(ui.messages.size(), 1u) << command;
        EXPECT_EQ(ui.messages[0], "Printer Initialization Error!");
    }
}

TEST_F(PrintTest, SetupPrinterConfirmedWritesTheSettingsWithThePaperSize)
{
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    PrintUi ui;
    DeleteFileA("VORLIX.PRN");
    SendMessageA(gFrame.frame, WM_COMMAND, CmdSetupPrinter, 0);
    // Cancelled: nothing written.
    EXPECT_EQ(GetFileAttributesA("VORLIX.PRN"), INVALID_FILE_ATTRIBUTES);
    ASSERT_NE(gPrinter.devMode, nullptr);
    EXPECT_EQ(gPrintSettings.xPixPerInch, 300);
    // Confirmed: the driver's paper size is written as Size.
    SetModalUiHook([](const ModalUiRequest* r, void*) -> INT_PTR { return r->kind == ModalPrint ? IDOK : IDCANCEL; },
                   nullptr);
    SendMessageA(gFrame.frame, WM_COMMAND, CmdSetupPrinter, 0);
    SetModalUiHook(nullptr, nullptr);
    PrintSettings back = gPrintSettings;
    ASSERT_EQ(ReadPrintSettings("VORLIX.PRN", back), 1);
    EXPECT_EQ(back.Size, gPrinter.devMode->dmPaperSize);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PrintTest, PageThatCannotBeRecordedEndsTheJobWithAMessage)
{
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    // A folder where the first page's metafile would go.
    ASSERT_TRUE(CreateDirectoryA("prnt1.wmf", nullptr));
    const Pixels before = ReadClient(map_);
    PrintUi ui;
    ui.queue = [this] {
        QueueBoth();
        return static_cast<INT_PTR>(1);
    };
    SendMessageA(gFrame.frame, WM_COMMAND, CmdPrint, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Can't create Meta File!");
    EXPECT_TRUE(IsWindowEnabled(gFrame.frame));
    EXPECT_EQ(gScreenOutput, 1);
    EXPECT_EQ(ReadClient(map_).data, before.data);
    RemoveDirectoryA("prnt1.wmf");
}

TEST_F(PrintTest, IsometricViewPrintsInsideItsFigureAndComesBack)
{
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(map_), 0);
    SendMessageA(gFrame.frame, WM_COMMAND, 1052, 0); // MAP to isometric
    ASSERT_EQ(RecordOfWindow(map_)->viewKind, ViewIso);
    PumpFor(100);
    PageOfTheTest(1);
    gPrintQueue.count = 0;
    AddPrintQueueEntry(gPrintQueue, RecordOfWindow(map_)->displayIndex);
    LayoutPrintQueue(gPrintSettings, gPrintQueue);
    const IsoParams isoBefore = RecordOfWindow(map_)->iso;
    const Pixels before = ReadClient(map_);
    const HENHMETAFILE page = RecordPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::memcmp(&RecordOfWindow(map_)->iso, &isoBefore, sizeof isoBefore), 0);
    RestoreScreenAfterPrint();
    const Pixels p = Play(page);
    DeleteEnhMetaFile(page);
    const PrintQueueEntry& a = gPrintQueue.entries[0];
    // The landscape in colour inside the figure; nothing but white in the zone below it.
    EXPECT_GT(Coloured(p, {a.left, a.top, a.left + a.width, a.top + a.height}), a.width * a.height / 10);
    EXPECT_EQ(Coloured(p, {0, 750, 1000, 1400}), 0);
    EXPECT_EQ(ReadClient(map_).data, before.data);
}

// The job's failure paths, one spooler call failing at a time: a page that does not play is
// said and the job goes on; a job that cannot start or end is said with the document name.
TEST_F(PrintTest, SpoolerFailuresAreSaidAndTheJobEndsCleanly)
{
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    JobCallsGuard guard;
    const std::string cannotPrint = "Cannot print VORLIX -  printing job !";
    const std::string cannotPlay = "Can't play metafile";
    struct Case {
        const char* name;
        PrintJobCalls calls;
        int played;
        std::vector<std::string> messages;
    };
    const PrintJobCalls system = kSystemPrintJobCalls;
    const Case cases[] = {
        {"pages that do not play", {system.setAbortProc, system.startDoc, PlayNothing, system.endDoc}, 2,
         {cannotPlay, cannotPlay}},
        {"no abort procedure", {NoAbortProc, system.startDoc, PlayAndCount, system.endDoc}, 0, {cannotPrint}},
        {"no document", {system.setAbortProc, NoDocument, PlayAndCount, system.endDoc}, 0, {cannotPrint}},
        {"no end", {system.setAbortProc, system.startDoc, PlayAndCount, NoEnd}, 2, {cannotPrint}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels before = ReadClient(map_);
        gPrintJobCalls = c.calls;
        gPagesPlayed = 0;
        PrintUi ui;
        ui.queue = [this] {
            // One figure a page: two pages.
            gPrintSettings.xNum = gPrintSettings.yNum = 1;
            gPrintSettings.Enable = 1;
            QueueBoth();
            return static_cast<INT_PTR>(1);
        };
        SendMessageA(gFrame.frame, WM_COMMAND, CmdPrint, 0);
        gPrintJobCalls = kSystemPrintJobCalls;
        EXPECT_EQ(gPagesPlayed, c.played);
        EXPECT_EQ(ui.messages, c.messages);
        for (size_t i = 0; i < ui.messages.size(); ++i) {
            if (ui.messages[i] == cannotPlay) {
                // System-modal, no caption of its own.
                EXPECT_TRUE(ui.flags[i] & MB_SYSTEMMODAL);
                EXPECT_EQ(ui.captions[i], "");
            } else {
                EXPECT_TRUE(ui.flags[i] & MB_ICONEXCLAMATION);
                EXPECT_EQ(ui.captions[i], "VORLIX");
            }
        }
        EXPECT_TRUE(IsWindowEnabled(gFrame.frame));
        EXPECT_EQ(gScreenOutput, 1);
        EXPECT_EQ(gPrinter.dc, nullptr);
        EXPECT_EQ(ReadClient(map_).data, before.data);
    }
}

// The page header of the first figure: the date and the data file name, where the margins put
// them, in one text line each.
TEST_F(PrintTest, PageHeaderShowsTheDateAndTheDataFileName)
{
    PageOfTheTest(0);
    gPrintSettings.xOffset = 20;
    gPrintSettings.yOffset = 10;
    gPrintSettings.HorMargin = 100;
    char savedName[sizeof gServer.dat.datname];
    std::memcpy(savedName, gServer.dat.datname, sizeof savedName);
    // A name longer than the header takes: its first 126 characters print.
    std::string name = "C:\\runs\\";
    while (name.size() < 200) name += static_cast<char>('a' + name.size() % 26);
    CopyNameToDat(name);
    const std::string printedName = name.substr(0, 126);
    gPrintQueue.count = 0;
    AddPrintQueueEntry(gPrintQueue, RecordOfWindow(single_)->displayIndex);
    struct Case {
        uint32_t FF;
        int VertMargin;
    };
    int h = 0;
    // The font follows the figure's size, which the margins change: the last case takes the text
    // height of the one before it.
    for (const Case c : {Case{(1u << 4) | (1u << 3), 0}, Case{(1u << 4) | (1u << 3), 300}, Case{1u << 3, 300}}) {
        SCOPED_TRACE(testing::Message() << "FF " << c.FF << ", VertMargin " << c.VertMargin);
        gPrintSettings.FF = c.FF;
        gPrintSettings.VertMargin = c.VertMargin;
        LayoutPrintQueue(gPrintSettings, gPrintQueue);
        const std::time_t before = std::time(nullptr);
        const HENHMETAFILE page = RecordPage(1);
        const std::time_t after = std::time(nullptr);
        ASSERT_NE(page, nullptr);
        const std::vector<PageText> texts = TextsOf(page);
        DeleteEnhMetaFile(page);
        RestoreScreenAfterPrint();
        const PageText* file = FindText(texts, [&](const std::string& t) { return t == printedName; });
        // The date: "Tue Dec 15 21:49:08 2026", local time of the recording.
        const PageText* date = FindText(texts, [&](const std::string& t) {
            for (std::time_t when = before; when <= after; ++when) {
                char text[32] = {};
                std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", std::localtime(&when));
                if (t == text) return true;
            }
            return false;
        });
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->at.x, 100 - 20);
        if (!(c.FF & (1u << 4))) {
            // Without the date the name takes the date's place.
            EXPECT_EQ(date, nullptr);
            ASSERT_GT(h, 0);
            EXPECT_EQ(file->at.y, c.VertMargin - 2 * h - 10);
            continue;
        }
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text.size(), 24u);
        EXPECT_EQ(date->at.x, 100 - 20);
        // One text line below the date.
        h = file->at.y - date->at.y;
        EXPECT_GT(h, 5);
        EXPECT_LT(h, 60);
        // Two lines above the margin; one line down from the top when that is above the page.
        EXPECT_EQ(date->at.y, c.VertMargin - 2 * h - 10 < 0 ? h : c.VertMargin - 2 * h - 10);
    }
    std::memcpy(gServer.dat.datname, savedName, sizeof savedName);
}

// A full queue refuses further entries, from "&Add" and from "AddA&ll", with a simple beep.
TEST_F(PrintTest, FullQueueRefusesEntriesWithABeep)
{
    DefaultPrinterEntry entry;
    ASSERT_TRUE(entry.Present()) << "the test printer is set up by korv_test_printer";
    BeepCounter beeps;
    ASSERT_TRUE(beeps.Hooked()) << "the program imports MessageBeep";
    PrintUi ui;
    ui.queue = [] { return static_cast<INT_PTR>(-1); };
    int beepsWhenFull = -1, listed = -1, queued = -1;
    std::thread user([&] {
        HWND dialog = WaitForDialog("Print");
        if (!dialog) return;
        // Two displays a click: 32 clicks fill the 64 entries.
        for (int i = 0; i < 32; ++i) SendMessageA(GetDlgItem(dialog, IDC_PQ_ADD_ALL), BM_CLICK, 0, 0);
        beepsWhenFull = BeepCounter::beeps;
        SendMessageA(GetDlgItem(dialog, IDC_PQ_ADD_ALL), BM_CLICK, 0, 0);
        SendDlgItemMessageA(dialog, IDC_PQ_DISPLAYS, LB_SETCURSEL, 1, 0);
        SendMessageA(GetDlgItem(dialog, IDC_PQ_ADD), BM_CLICK, 0, 0);
        listed = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_GETCOUNT, 0, 0));
        queued = gPrintQueue.count;
        SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    SendMessageA(gFrame.frame, WM_COMMAND, CmdPrint, 0);
    user.join();
    EXPECT_EQ(beepsWhenFull, 0);
    EXPECT_EQ(BeepCounter::beeps, 2);
    EXPECT_EQ(BeepCounter::lastType, 0u);
    EXPECT_EQ(queued, 64);
    EXPECT_EQ(listed, 64);
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
