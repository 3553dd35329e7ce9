// Control ids of the threshold dialogs "DACDLGCFT1".."DACDLGCFT8" (models 4 and 5) and
// "DACADLGCFT1".."DACADLGCFT8" (model 6), read by the resource script and by the code. The two
// row tables below are the one source of the templates' rows (DacDlgTemplate.rci) and of the
// code's id tables (DacDlgModel.cpp): plain preprocessor lists, so that the resource compiler
// reads them too.
#pragma once

// One row per threshold word k: (k, sampling check, threshold edit, scroll bar, level combo,
// edge combo, pulse-width combo). Word 0 is the start input (models 4, 5); on model 6 it holds
// the start threshold and the edge and pulse-width mode of "CH 8", whose check is IDC_DAC_CH8.
#define DAC_WORD_0 (0, 999, 1192, 1193, 1199, 1243, 648)
#define DAC_WORD_1 (1, 1000, 1186, 1187, 1197, 1244, 649)
#define DAC_WORD_2 (2, 1001, 1195, 1196, 1200, 1245, 650)
#define DAC_WORD_3 (3, 1002, 1189, 1190, 1198, 1246, 651)
#define DAC_WORD_4 (4, 1003, 1251, 1241, 1249, 1247, 652)
#define DAC_WORD_5 (5, 1004, 1252, 1242, 1250, 1248, 653)
#define DAC_WORD_6 (6, 1005, 1263, 1264, 1080, 1084, 671)
#define DAC_WORD_7 (7, 1006, 1085, 1086, 1087, 1088, 672)

// One row per input spectrum i of the module: (i, ROI preset check, its prena bit, preset count
// edit, roimin edit, roimax edit, CFT time edit (cftlow), CFT width edit (cfthigh)).
#define DAC_INPUT_0 (0, 142, 3, 136, 116, 117, 654, 655)
#define DAC_INPUT_1 (1, 1216, 5, 1217, 1218, 1219, 656, 661)
#define DAC_INPUT_2 (2, 1214, 6, 1212, 1208, 1209, 657, 662)
#define DAC_INPUT_3 (3, 1215, 7, 1213, 1210, 1211, 658, 663)
#define DAC_INPUT_4 (4, 1258, 8, 1259, 1260, 1261, 659, 664)
#define DAC_INPUT_5 (5, 1254, 9, 1255, 1256, 1257, 660, 665)
#define DAC_INPUT_6 (6, 1070, 10, 1071, 1072, 1073, 666, 667)
#define DAC_INPUT_7 (7, 1074, 11, 1075, 1076, 1077, 668, 669)

// A row macro applied to one of the rows above: DAC_APPLY(ROW, DAC_WORD_3).
#define DAC_APPLY(row, args) row args

#define IDC_DAC_CH8 1007          // model 6: "CH 8" sampled (threshold word 0)
#define IDC_DAC_STARTRISING 1240  // "Start with rising edge": bit 16 of word 0
#define IDC_DAC_COPYALL 1089      // "Copy to All", on the "CH 1" row
#define IDC_DAC_STARTINPUT 1095   // model 6 "Start Sweep:" by the start input
#define IDC_DAC_MULTISTART 1096   // model 6 "Start Sweep:" by "CH 1" (Multi-Start)
#define IDC_DAC_SHOWSTARTS 1008   // model 6 "Show Start Events in spectrum"
#define IDC_DAC_TOFDELAY 1201     // "DACDLGCFT1" only: neither filled nor read
#define IDC_DAC_APPLY 1291
