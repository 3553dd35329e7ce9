// Window classes, registered messages and command numbers by which the programs find and
// drive each other.
#pragma once

#include <cstdint>

// Window classes and titles.
inline constexpr const char kServerClass[] = "KORV Server";
inline constexpr const char kServerDdeClass[] = "KORVDDEServer";
inline constexpr const char kFrameClass[] = "zekframe-KORV";
inline constexpr const char kScalerClass[] = "KORV-Scaler";
inline constexpr const char kMessageBoxTitle[] = "KORV Server";

// Registered window messages.
inline constexpr const char kStatusMessageName[] = "KORVStatus";
inline constexpr const char kNearControlMessageName[] = "LUMNEARCONTROL";
inline constexpr const char kGetvalMessageName[] = "KORVGetval";

// A private message of the server window, sent by the serial-port library on the window's own
// thread: run the line of the link's own slot (RemoteLineSlot in RemoteLink.h). WM_APP + 2; the
// result is 0 for an empty or refused line, else 1.
inline constexpr unsigned kRemoteLineMessage = 0x8000 + 2;

// The names of the libraries and programs loaded or started by name.
inline constexpr const char kRovudDllName[] = "ROVUD.DLL";
inline constexpr const char kRoiDllName[] = "KORVROI.DLL";
inline constexpr const char kPortexDllName[] = "PORTEX.DLL";
inline constexpr const char kDisplayExeName[] = "VORLIX.EXE";
inline constexpr const char kDisplayCommandLine[] = "VORLIX.EXE /device=KORV";

// wParam codes of "KORVStatus".
enum ServerStatusCode : uint32_t {
    StatusLayoutChanged = 139,  // spectra layout changed: clients re-attach their sections
    StatusSectionsGoing = 160,  // sent to the display frame before spectrum sections are freed
    StatusChanged = 162,        // settings or run state changed (lParam 1 after a halt)
    StatusMappingChanged = 222, // spectrum names or mapping changed
};

// WM_COMMAND identifiers of the server window "KORV Server".
enum ServerCommandId : uint32_t {
    CmdSaveAllSettings = 103,
    CmdContinue1 = 106,
    CmdStart1 = 109,
    CmdHalt1 = 137,
    CmdNewSetting = 139,      // take the settings back from the data-exchange library
    CmdGetStatus = 141,
    CmdSaveData = 151,        // lParam: lo spectrum, hi mode
    CmdErase1 = 154,          // lParam: lo spectrum, hi 0 erase that spectrum, else system 1
    CmdLoadData = 155,        // lParam: lo spectrum, hi kind
    CmdRefreshDialogs = 160,
    CmdClientHardwareDlg = 161,
    CmdAddData = 234,         // lParam: lo spectrum, hi kind
    CmdFitStatusDialog = 250,
    CmdLedBlink = 280,        // 280..283: modules A..D
    CmdSubtractData = 289,    // lParam: lo spectrum, hi kind
    CmdClientSysDefDlg = 401,
    CmdClientDataDlg = 402,
    CmdClientSetDisplayDlg = 403,
    CmdClientReplayDlg = 404,
    CmdProiCreated = 800,     // lParam: slot (from korvroi)
    CmdProiDeleted = 801,     // lParam: slot
    CmdSaveProis = 804,       // lParam: display
    CmdFinishModuleD = 829,   // readout finished: 830 A, 831 B, 832 C, 829 D
    CmdFinishModuleA = 830,
    CmdFinishModuleB = 831,
    CmdFinishModuleC = 832,
    CmdExit = 1102,
    CmdDataDlg = 1103,
    CmdAbout = 1104,
    CmdHardwareDlg = 1105,
    CmdSystemDlg = 1106,
    CmdRemoteDlg = 1107,
    CmdMapSpectraDlg = 1108,
    CmdErase3 = 1109,
    CmdErase4 = 1110,
    CmdStart2 = 1114,
    CmdHalt2 = 1115,
    CmdContinue2 = 1116,
    CmdStart3 = 1117,
    CmdHalt3 = 1118,
    CmdContinue3 = 1119,
    CmdStart4 = 1120,
    CmdHalt4 = 1121,
    CmdContinue4 = 1122,
    CmdExecText = 1123,       // 1123..1126: run the command text of DatSetting
    CmdStartAll = 1143,
    CmdErase2 = 1164,
    CmdDisplayProgram = 40001,
    CmdReplayDlg = 40002,
};

// Per system (index 0..3) the acquisition commands.
inline constexpr uint32_t kStartCmd[4] = {CmdStart1, CmdStart2, CmdStart3, CmdStart4};
inline constexpr uint32_t kHaltCmd[4] = {CmdHalt1, CmdHalt2, CmdHalt3, CmdHalt4};
inline constexpr uint32_t kContinueCmd[4] = {CmdContinue1, CmdContinue2, CmdContinue3, CmdContinue4};
inline constexpr uint32_t kEraseCmd[4] = {CmdErase1, CmdErase2, CmdErase3, CmdErase4};
// Per module (index 0..3) the readout-finished command.
inline constexpr uint32_t kFinishModuleCmd[4] = {CmdFinishModuleA, CmdFinishModuleB,
                                                 CmdFinishModuleC, CmdFinishModuleD};
// lParam of an erase that clears the whole system (hi word nonzero).
inline constexpr uint32_t kEraseSystemParam = 0x10000;

// WM_COMMAND identifiers that the server and the ROI library send to the display frame.
enum FrameNotifyId : uint32_t {
    FrameFitRois = 144,
    FrameTemperature = 145,    // after a temperature update
    FrameOpenAll = 121,
    FrameDeleteAllRois = 177,
    FrameProiCreated = 800,    // from korvroi: lParam slot
    FrameProiDeleted = 801,
    FrameProisAllDeleted = 802,
    FrameDisplayProisDeleted = 803,
    FrameYProj = 1081,
    FrameBeforeMessage = 1090, // before every message box of the server
    FrameDelNamedRoi = 1301,
    FrameSelNamedRoi = 1302,
    FrameCloseAll = 4003,
    FrameAutoCal = 152,
};

// WM_COMMAND identifiers of the ratemeter window "KORV-Scaler".
enum ScalerCommandId : uint32_t {
    ScalerReread = 1,
    ScalerClose = 2,
    ScalerTimer = 101,
};
