#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Toolbar_win.h"
#include "ToolbarTestWindow.h"

namespace {

std::vector<COLORREF> ReadRow(HBITMAP bitmap, int width)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<COLORREF> row;
    for (int x = 0; x < width; ++x) row.push_back(GetPixel(dc, x, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    return row;
}

// Bytes placed at the very end of a readable page, followed by a page that cannot be read: a
// read past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes)
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
        data_ = base_ + page_ - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    const uint8_t* data() const { return data_; }

private:
    size_t page_;
    uint8_t* base_;
    uint8_t* data_;
};

}  // namespace

TEST(MappedBitmap, SmallPicturesTakeTheSystemColors)
{
    HBITMAP bitmap = LoadMappedBitmap(GetModuleHandleA(nullptr), 101);
    ASSERT_NE(bitmap, nullptr);
    const std::vector<COLORREF> expected = {
        GetSysColor(COLOR_BTNTEXT),      GetSysColor(COLOR_BTNSHADOW),
        GetSysColor(COLOR_BTNFACE),      GetSysColor(COLOR_BTNHIGHLIGHT),
        GetSysColor(COLOR_HIGHLIGHT),    GetSysColor(COLOR_WINDOW),
        RGB(0x12, 0x34, 0x56),           GetSysColor(COLOR_BTNTEXT)};
    EXPECT_EQ(ReadRow(bitmap, 8), expected);
    DeleteObject(bitmap);
    EXPECT_EQ(LoadMappedBitmap(GetModuleHandleA(nullptr), 999), nullptr);
}

TEST(MappedBitmap, DeepPicturesAreCopiedUnmapped)
{
    HBITMAP bitmap = LoadMappedBitmap(GetModuleHandleA(nullptr), 102);
    ASSERT_NE(bitmap, nullptr);
    const std::vector<COLORREF> expected = {RGB(0x80, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
                                            RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0xFF)};
    EXPECT_EQ(ReadRow(bitmap, 4), expected);
    DeleteObject(bitmap);
}

TEST(MappedBitmap, ReadsNothingPastThePicture)
{
    for (int depth : {16, 24, 32}) {
        // A 3 x 2 picture without colour table, exactly as many bytes as it needs.
        const size_t stride = (3 * depth + 31) / 32 * 4;
        std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 2 * stride, 0x40);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 3;
        header.biHeight = 2;
        header.biPlanes = 1;
        header.biBitCount = WORD(depth);
        std::memcpy(dib.data(), &header, sizeof header);
        const GuardedBytes guarded(dib);
        HBITMAP bitmap = CreateMappedBitmap(guarded.data(), dib.size());
        ASSERT_NE(bitmap, nullptr) << depth;
        DeleteObject(bitmap);
        // One byte short is refused.
        const GuardedBytes shorter(std::vector<uint8_t>(dib.begin(), dib.end() - 1));
        EXPECT_EQ(CreateMappedBitmap(shorter.data(), dib.size() - 1), nullptr) << depth;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

// A bitmap resource added to a toolbar is loaded when it is first painted, in the system
// colours, and drawn like any other.
TEST(MappedBitmap, ResourceEntriesArePaintedInSystemColors)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    DllMain(self, DLL_PROCESS_ATTACH, nullptr);  // the classes, as the library registers them
    ToolbarParent parent;
    MbToolbarButton buttons[2] = {MakeButton(0, 1000), MakeButton(1, 1001, 0, 0)};
    HWND toolbar = CreateMbToolbar(parent.hwnd(), WS_VISIBLE | WS_BORDER, kToolbarId, 0, nullptr,
                                   nullptr, buttons, 2, 25, 23, 22, 19, 30, 0, 0);
    ASSERT_NE(toolbar, nullptr);
    auto* rec = reinterpret_cast<ToolbarRecord*>(GetWindowLongPtrA(toolbar, 0));
    ASSERT_EQ(AddToolbarBitmap(*rec, 2, self, 103), 0);
    InvalidateRect(toolbar, nullptr, TRUE);
    const Pixels px(toolbar);
    EXPECT_NE(rec->bitmaps.back().loaded, 0u);
    const int y = 2;
    // Enabled, image at (x + 1, y + 3): silver became the face, grey the shadow colour.
    EXPECT_EQ(px.at(1 + 5, y + 3 + 4), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(px.at(1 + 15, y + 3 + 11), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(px.at(1 + 2, y + 3 + 2), GetSysColor(COLOR_BTNFACE));
    // Disabled: the mapped face stays invisible, the ink turns shadow-coloured.
    EXPECT_EQ(px.at(23 + 1 + 2, y + 3 + 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(px.at(23 + 1 + 5, y + 3 + 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(px.at(23 + 1 + 11, y + 3 + 6), GetSysColor(COLOR_BTNHIGHLIGHT));
    DestroyWindow(toolbar);
}
