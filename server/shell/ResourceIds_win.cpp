// The menu ids of korv.rc are the server's command numbers.
#include "Messages.h"
#include "resource.h"

// Checked while compiling, so a menu id and a command number that drift apart stop the build
// instead of making a menu item send another command.
static_assert(IDM_START1 == CmdStart1 && IDM_HALT1 == CmdHalt1 && IDM_CONTINUE1 == CmdContinue1 &&
              IDM_ERASE1 == CmdErase1);
static_assert(IDM_START2 == CmdStart2 && IDM_HALT2 == CmdHalt2 && IDM_CONTINUE2 == CmdContinue2 &&
              IDM_ERASE2 == CmdErase2);
static_assert(IDM_START3 == CmdStart3 && IDM_HALT3 == CmdHalt3 && IDM_CONTINUE3 == CmdContinue3 &&
              IDM_ERASE3 == CmdErase3);
static_assert(IDM_START4 == CmdStart4 && IDM_HALT4 == CmdHalt4 && IDM_CONTINUE4 == CmdContinue4 &&
              IDM_ERASE4 == CmdErase4);
// The names need not match: IDM_VORLIX pairs with CmdDisplayProgram, which the start-up also posts
// itself as WM_COMMAND.
static_assert(IDM_EXIT == CmdExit && IDM_DATA == CmdDataDlg && IDM_ABOUT == CmdAbout &&
              IDM_HARDWARE == CmdHardwareDlg && IDM_SYSTEM == CmdSystemDlg && IDM_REMOTE == CmdRemoteDlg &&
              IDM_MAPSPECTRA == CmdMapSpectraDlg && IDM_VORLIX == CmdDisplayProgram && IDM_REPLAY == CmdReplayDlg);
