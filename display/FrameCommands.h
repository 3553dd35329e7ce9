// The frame's WM_COMMAND handler, one table row per command. Win32 only.
#pragma once

#include <windows.h>

enum FrameCommandId : UINT {
    CmdOpenOptions = 101,
    CmdSaveOptions = 102,
    CmdEditRois = 119,
    CmdSaveData = 122,
    CmdExit = 125,
    CmdFitRois = 144,
    CmdSetupPrinter = 148,
    CmdPrintQueue = 149,
    CmdHelpIndex = 150,
    CmdRoiCreated = 800,
    CmdRoiDeleted = 801,
    CmdAllRoisDeleted = 802,
    CmdSpectrumRoisDeleted = 803,
    CmdTile = 1001,
    CmdPrint = 1055,
    CmdCascade = 1002,
    CmdZoom = 1003,
    CmdBack = 1004,
    CmdZoomOut = 1005,
    CmdHome = 1006,
    CmdColors = 1012,
    CmdHardware = 1019,
    CmdStart1 = 1021,
    CmdData = 1025,
    CmdSystem = 1026,
    CmdStart2 = 1027,
    CmdSpectra = 1051,
    CmdRotateLeft = 1053,
    CmdRotateRight = 1054,
    CmdReplay = 1074,
    CmdXProjection = 1080,
    CmdYProjection = 1081,
    CmdServerToFront = 1090,
    CmdArrangeIcons = 4001,
    CmdCompare = 1212,
    CmdCloseAll = 4003,
    CmdAbout = 5002,
    CmdStatusHelp = 10000,   // to the status bar: the help text of a command
    CmdStatusText = 1000,    // to the status bar: a string of the string table
};

// Tool-bar notifications the frame follows (high word of lParam).
inline constexpr UINT kToolbarHover = 0x205;
inline constexpr UINT kToolbarLeave = 0x207;

// The frame's WM_COMMAND handler; always 0.
LRESULT FrameCommand(HWND frame, WPARAM wParam, LPARAM lParam);
