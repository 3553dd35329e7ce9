// Control ids of the "Scaler Settings" dialog (template "SCALERSETTINGS" in ScalerDlg.rc).
#pragma once

#define IDC_SC_MODULE_LABEL 939
#define IDC_SC_MODULE 1171       // combo "A".."D"
#define IDC_SC_GATE_HIGH 396     // "Extern Common Gate": active high (control word bit 1)
#define IDC_SC_CLEAR_HIGH 455    // "Extern Clear": active high (control word bit 2)
#define IDC_SC_NAME 916
#define IDC_SC_COUNTER 915       // combo "#1".."#6"
#define IDC_SC_UPDN_GROUP 458
#define IDC_SC_ENABLE 928        // all six counters on or off
#define IDC_SC_SET_ALL 680
#define IDC_SC_PRESET_ON 919     // counters 5 and 6
#define IDC_SC_PRESET 920
#define IDC_SC_TIMER 921
#define IDC_SC_POLARITY 456
#define IDC_SC_GO 926
#define IDC_SC_EXT_CLEAR 918
#define IDC_SC_COMMON_GATE 925
#define IDC_SC_UPDN 1465         // counters 1 and 2 of modules with up/down counters
#define IDC_SC_GATE 1466
#define IDC_SC_IND_GATE 922      // counters 1 and 2
#define IDC_SC_IND_GATE_HIGH 457
#define IDC_SC_STATUS_WINDOW 123 // display choice
#define IDC_SC_RATEMETER 124
#define IDC_SC_TIMER_GROUP 911
#define IDC_SC_RT_ON 907
#define IDC_SC_RT 908
#define IDC_SC_LT_ON 909
#define IDC_SC_LT 910
#define IDC_SC_STAMP1 940        // time-stamp bit 0
#define IDC_SC_STAMP12 941       // time-stamp bit 1
