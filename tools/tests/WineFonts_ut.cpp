// The fonts that Wine draws its own parts of the programs' windows with come from Debian's
// fonts-wine (tools/install-deps.sh): without Marlett the title-bar buttons are drawn as the
// letters "0 1 r", without Tahoma the dialogs' "MS Shell Dlg" text falls back to another face.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The face that a font asked for by name gets on the screen (Wine substitutes a face it lacks).
std::string FaceGiven(const char* face, BYTE charset)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    char given[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof given, given);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return given;
}

} // namespace

TEST(WineFonts, TheFacesOfWinesOwnDrawingExist)
{
    EXPECT_EQ(FaceGiven("Marlett", SYMBOL_CHARSET), "Marlett");
    EXPECT_EQ(FaceGiven("Tahoma", ANSI_CHARSET), "Tahoma");
}
