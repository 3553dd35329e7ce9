// The rules of the spectrum texts and slices as the dialogs use them: the comment lines of a
// spectrum's text section, display titles, and the slice positions. Standard C++; the dialogs
// are in TextDialogs_win.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kCommentLines = 13;
inline constexpr size_t kCommentLineBytes = 60; // 59 characters and the terminator
// Byte offsets of the comment lines in SpectrumTexts; the line at 60 is the spectrum name.
inline constexpr size_t kCommentOffsets[kCommentLines] = {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 880, 960};
inline constexpr size_t kNameLineOffset = 60;

// A display's title: the spectrum's name line (bounded by `nameBytes`) or "ADC%d" with
// spectrum + 1 when it is empty, and " (%d)" with the display index for a window record
// (`windowIndex` >= 0). The name is cut so that the suffix fits the `size` bytes.
void FormatDisplayTitle(char* out, size_t size, const char* nameLine, size_t nameBytes, int spectrum, int windowIndex);

// The positions of a slice: kind 1 (a column at x) has the row length's, kind 2 (a row at y)
// channels / row length (channels when the row length is 0).
int32_t SlicePositionCount(int kind, int32_t rowLength, int32_t channels);
// The position after a scroll code of the slice scroll bar (SB_LINELEFT 0, SB_LINERIGHT 1,
// SB_PAGELEFT 2, SB_PAGERIGHT 3, SB_THUMBTRACK 5 with the signed 16-bit `thumb`), kept in
// 0 .. count - 1; other codes leave it.
int32_t ScrollSlicePosition(int code, int thumb, int32_t position, int32_t count);
// A typed position kept in 0 .. count - 1.
int32_t SlicePositionOf(int64_t typed, int32_t count);
// The title of a slice moved to `position`: everything up to and including its last "=", then
// the position; a title without "=" stays as it is.
void SliceTitle(char* title, size_t size, int32_t position);
