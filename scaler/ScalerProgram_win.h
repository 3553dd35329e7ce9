// The ratemeter korvscal: its one record of program state and the functions of its main
// window (ScalerMain_win.cpp) and of its two views (ScalerViews_win.cpp).
#pragma once

#include <windows.h>

#include "Rovud.h"
#include "ScalerModel.h"

// Per module: the records read through the library, the view of its counter block and its
// rate histories.
struct ScalerModule {
    ScInfo info;
    ScSetting setting;
    HANDLE mapping;
    const volatile int64_t* block; // "KORV_CNT_%d"; null when the server has not created it
    bool running;                  // the running word as last read for the refresh timer
    RatemeterHistory rate;
    StatusHistory status;
};

struct ScalerState {
    HINSTANCE instance;
    HWND window;
    HWND dialog;         // the current view, null when none
    DLGPROC dialogProc;  // its procedure: RatemeterDlgProc or ScalerStatusDlgProc
    int moduleCount;     // as the library answers it; ScalerModules() indexes with it
    bool ratemeter;      // the view mode: module A's scratemeter
    int selected;        // the ratemeter's module
    UINT period;         // refresh period in ms
    UINT_PTR timer;      // id of the thread timer, 0 when stopped
    HMODULE library;
    RovudApi api;
    bool fillingEdits;   // the program writes the "Max:" edits: their changes are not typed values
    ScalerModule module[kScalerModules];
};
extern ScalerState gScaler;

// The module count for indexing the program's tables: 0..4.
int ScalerModules();

// Main window and program (ScalerMain_win.cpp).
bool RegisterScalerClass(HINSTANCE instance);
bool LoadExchangeLibrary();
bool OpenCounterMappings();
void FreeScalerBuffers();
void CreateScalerDialog();
void DestroyScalerDialog();
LRESULT CALLBACK ScalerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CALLBACK ScalerTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Starts the refresh timer with the period, or kills it and forgets its id.
void StartScalerTimer();
void StopScalerTimer();

// The views (ScalerViews_win.cpp).
INT_PTR CALLBACK RatemeterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowRatemeterSettings(HWND dialog);
void UpdateRatemeter(HWND dialog);
INT_PTR CALLBACK ScalerStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void UpdateScalerStatus(HWND dialog, int module);
void ShowScalerNames(HWND dialog);
bool ReadEditDouble(HWND dialog, WPARAM wParam, int control, double* result);
// Refreshes the current view, if any: the ratemeter, or every module's status block.
void RefreshScalerView();
