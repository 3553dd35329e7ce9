// Control ids of the System Definition dialogs "SYS0DLG", "COMBDLG", "COMB3DLG" and "COMB4DLG"
// (shared by the resource script and the code).
#pragma once

#define IDC_SYS_STARTVALUE 149   // start value of the dig outputs
#define IDC_SYS_SAVE 103         // "Sa&ve Sett."
#define IDC_SYS_APPLY 247        // "Apply" (SYS0DLG only)
#define IDC_SYS_REMOTE 346       // "&Remote..."
#define IDC_SYS_LIST1 1049       // the modules of systems 1 to 4
#define IDC_SYS_LIST2 1050
#define IDC_SYS_LIST3 1051
#define IDC_SYS_LIST4 1052
#define IDC_SYS_NOTACTIVE 1056   // the modules in no system
#define IDC_SYS_ADD1 1055        // ">>" into systems 1 to 4
#define IDC_SYS_ADD2 1063
#define IDC_SYS_ADD3 1065
#define IDC_SYS_ADD4 1067
#define IDC_SYS_REMOVE1 1154     // "<<" out of systems 1 to 4
#define IDC_SYS_REMOVE2 1155
#define IDC_SYS_REMOVE3 1156
#define IDC_SYS_REMOVE4 1157
#define IDC_SYS_REMOVEALL1 1060  // "<< All" out of systems 1 to 4
#define IDC_SYS_REMOVEALL2 1061
#define IDC_SYS_REMOVEALL3 1062
#define IDC_SYS_REMOVEALL4 1069
#define IDC_SYS_STATUSDIG 1053   // flags bit 0: the dig outputs show the run status
#define IDC_SYS_VALUEINCR 1064   // bit 1: output value raised at each stop
#define IDC_SYS_INVERT 1059      // bit 2
#define IDC_SYS_PUSHPULL 1181    // bit 3 set
#define IDC_SYS_OPENDRAIN 1182   // bit 3 clear
#define IDC_SYS_DIG4 1177        // bit 4: start with dig input 4
#define IDC_SYS_GO 1178          // bit 5: start with the GO line ("Dig &5" in COMB4DLG)
#define IDC_SYS_DIG6 1179        // bit 6 (COMB4DLG)
#define IDC_SYS_DIG7 1180        // bit 7 (COMB4DLG)
#define IDC_SYS_WATCH 1174       // bit 8: watch the GO line
#define IDC_SYS_HIGHSTART 1175   // bit 9: GO line high at start
#define IDC_SYS_LOWSTOP 1176     // bit 10: GO line low at stop
#define IDC_SYS_CLEAR 1204       // bit 11: clear before start
#define IDC_SYS_ANYPRESET 1340   // "Any Preset stops all" (COMBDLG, COMB3DLG): bit 31 of the system word
