// Resource ids of korv.rc. The menu ids are the server's command numbers (ServerCommandId,
// shared/Messages.h); ResourceIds_win.cpp checks that they agree.
#pragma once

#define IDI_KORV 101

// Self-closing message "DLGWAITINFO1": the text; OK is IDOK (1), End is IDCANCEL (2).
#define IDC_WAITINFO_TEXT 166

// Menu commands.
#define IDM_START1 109
#define IDM_HALT1 137
#define IDM_CONTINUE1 106
#define IDM_ERASE1 154
#define IDM_EXIT 1102
#define IDM_DATA 1103
#define IDM_ABOUT 1104
#define IDM_HARDWARE 1105
#define IDM_SYSTEM 1106
#define IDM_REMOTE 1107
#define IDM_MAPSPECTRA 1108
#define IDM_ERASE3 1109
#define IDM_ERASE4 1110
#define IDM_START2 1114
#define IDM_HALT2 1115
#define IDM_CONTINUE2 1116
#define IDM_START3 1117
#define IDM_HALT3 1118
#define IDM_CONTINUE3 1119
#define IDM_START4 1120
#define IDM_HALT4 1121
#define IDM_CONTINUE4 1122
#define IDM_ERASE2 1164
#define IDM_VORLIX 40001
#define IDM_REPLAY 40002

// "PORTEXDLG", the "Remote Control" dialog.
#define IDC_PORTEX_USE 380
#define IDC_PORTEX_PORT 381
#define IDC_PORTEX_BAUD 342
#define IDC_PORTEX_PARITY 343
#define IDC_PORTEX_DATABITS 344
#define IDC_PORTEX_STOPBITS 345
#define IDC_PORTEX_ECHOLINE 347
#define IDC_PORTEX_ECHOCHAR 348

// "ABOUTDLGFX3" and "INSTALLEDDLG".
#define IDI_ABOUT_ICON 735
#define IDC_ABOUT_MODEL 379
#define IDC_ABOUT_FIRMWARE 395
#define IDC_ABOUT_FX3 1288
#define IDC_ABOUT_VERSION 1170
#define IDC_ABOUT_EMPTY 1167
#define IDC_ABOUT_ID 1375
#define IDC_ABOUT_INSTALLED 1390
#define IDC_ABOUT_UPDATE 1376
#define IDC_ABOUT_PROGRESS 1378
#define IDC_INSTALLED_LABEL 647
#define IDC_INSTALLED_MODULE 1171
#define IDC_INSTALLED_FIRST 1395 // 1395..1401: the seven capability lines
