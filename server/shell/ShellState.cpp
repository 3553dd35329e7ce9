// The server shell's plain state, zero at program start.
#include "Shell.h"

// Program frame.
void* MainWindow;
void* ServerInstance;
int32_t wndwidth, wndheight, wndposx, wndposy;
char StartDirectory[kStartDirectoryChars];
uint16_t StatusMessageId;
uint16_t NearControlCode;
int32_t ClientDialogOpen;


// Self-closing messages.
int32_t WaitInfoCancel;
char WaitInfoText[kWaitInfoChars];
uintptr_t WaitInfoTimer;
int32_t WaitInfoTicks;
void* WaitInfoDialog;
uintptr_t WaitInfoSlotTimer[kWaitInfoSlots];
int32_t WaitInfoSlotTicks;
void* WaitInfoSlotDialog;

// Command interpreter and command files.
int32_t CurrentSelection;
int32_t SelectionPending;
std::atomic<uint32_t> AutomationState;
CommandHooks gCommandHooks;
bool OnStopActive()
{
    return gCommandHooks.onstop.on != 0;
}
SuspendedCmdFile gSuspendedCmdFile;

// Timer jobs.
int32_t TimerJobTicks;
int32_t TimerJobCount[kMaxModules];

// Status dialog, replay, scalers, remote link.
void* hStatusDlg;
ReplayState gReplayState;
ScalerBlock* gScalerBlock[kMaxModules];
double ScalerTimebase[kMaxModules];
int32_t ScalerModuleCount;
double scrtstart[kMaxModules];
double ScalerRtOffset[kMaxModules];
void* ScalerWindow;
RemoteLinkState gRemote;
