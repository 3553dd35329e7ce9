/*
 * Maps a tool number to the command, style and name of its button; the number is the row's index
 * in the table. Rows 2 to 57 hold commands 1000 to 1055, rows 58 to 66 commands 1074 to 1082. The
 * two functions return such indices as plain numbers, so a row inserted or moved shifts their
 * results to other tools.
 */
#include "ToolTable.h"

namespace {
constexpr uint8_t kCheckGroup = MbStyleCheck | MbStyleGroup;
}

const ToolRow kToolTable[kToolTableSize] = {
    {0, MbStyleSeparator, "[Separator]"},
    {0, MbStyleRowBreak, "[New line]"},
    {1000, 0, "Open New"},
    {1001, 0, "Tile"},
    {1002, 0, "Cascade"},
    {1003, 0, "Zoom"},
    {1004, 0, "Back"},
    {1005, 0, "Zoom Out"},
    {1006, 0, "Home"},
    {1007, 0, "Create"},
    {1008, 0, "Delete"},
    {1009, kCheckGroup, "X-Slice"},
    {1010, kCheckGroup, "Y-Slice"},
    {1011, kCheckGroup, "Rectangular"},
    {1012, 0, "Colors"},
    {1013, 0, "Single View"},
    {1014, 0, "Axis"},
    {1015, 0, "Scaling"},
    {1016, 0, "Calibration"},
    {1017, MbStyleCheck, "Lin-Log"},
    {1018, 0, "Comments"},
    {1019, 0, "Hardware"},
    {1020, 0, "Gaussfit"},
    {1021, 0, "Start"},
    {1022, 0, "Stop"},
    {1023, 0, "Continue"},
    {1024, 0, "Erase"},
    {1025, 0, "Data"},
    {1026, 0, "System"},
    {1027, 0, "Start 2"},
    {1028, 0, "Stop 2"},
    {1029, 0, "Continue 2"},
    {1030, 0, "Erase 2"},
    {1031, 0, "Start 3"},
    {1032, 0, "Stop 3"},
    {1033, 0, "Continue 3"},
    {1034, 0, "Erase 3"},
    {1035, 0, "Start 4"},
    {1036, 0, "Stop 4"},
    {1037, 0, "Continue 4"},
    {1038, 0, "Erase 4"},
    {1039, 0, "F1"},
    {1040, 0, "F2"},
    {1041, 0, "F3"},
    {1042, 0, "F4"},
    {1043, 0, "F5"},
    {1044, 0, "F6"},
    {1045, 0, "F7"},
    {1046, 0, "F8"},
    {1047, 0, "F9"},
    {1048, 0, "F10"},
    {1049, 0, "F11"},
    {1050, 0, "F12"},
    {1051, 0, "Spectra"},
    {1052, 0, "Map <-> Iso"},
    {1053, 0, "Rotate Right"},
    {1054, 0, "Rotate Left"},
    {1055, 0, "Print"},
    {1074, 0, "Replay"},
    {1075, 0, "Slice"},
    {1076, kCheckGroup, "Polygone"},
    {1077, kCheckGroup, "Circle"},
    {1078, kCheckGroup, "Ring"},
    {1079, kCheckGroup, "Pie"},
    {1080, 0, "XProj"},
    {1081, 0, "YProj"},
    {1082, 0, "Eval Peak"},
};

// Shape 1 and unknown shapes fall to the x-slice tool 11. Shapes 3 to 6 follow rows 60 to 63:
// shape 4 gives 61, Circle.
int ShapeTool(int32_t shape)
{
    switch (shape) {
    case 0:
        return 13;
    case 2:
        return 12;
    case 3:
    case 4:
    case 5:
    case 6:
        return 60 + (shape - 3);
    default:
        return 11;
    }
}

// Both arguments wrap at four, so the index stays in range. System 1, action 2 gives 29 + 2 = 31,
// Continue 2.
int SystemTool(int system, int action)
{
    static constexpr int kFirst[4] = {23, 29, 33, 37};
    return kFirst[system & 3] + (action & 3);
}
