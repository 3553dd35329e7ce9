// The tools of the client tool bar: tool number = index. The help tip of a tool's button is
// string 10000 + command; its picture is bitmap resource 820 + tool.
#pragma once

#include <cstdint>

#include "MbToolbarButton.h"
#include "Options.h"

struct ToolRow {
    int32_t command;   // FrameCommandId, 0 for the separator and the row break
    uint8_t style;     // MbToolbarStyle
    const char* name;  // shown in the TOOLBAR dialog
};

inline constexpr int kToolSeparator = 0;
inline constexpr int kToolRowBreak = 1;
inline constexpr int kToolBitmapBase = 820;
inline constexpr int kToolHelpStringBase = 10000;

extern const ToolRow kToolTable[kToolTableSize];

// The tool that marks a region shape (13 rectangle, 11 x-slice, 12 y-slice, 60..63 shaped).
int ShapeTool(int32_t shape);
// The Start, Stop, Continue and Erase tools of system index 0..3.
int SystemTool(int system, int action);
inline constexpr int kLinLogTool = 19;
