// Resource ids of the ratemeter korvscal: its icon and the controls of the templates
// "RATEMETERRLT" and "STATUS1RLT".."STATUS4RLT". Read by the resource compiler and by C++.
#pragma once

#define IDI_KORVSCAL 102

// One row per module block (A to D), in this order: the six scaler names ("#01".."#06"), the
// six values, the "Rate #01" value, the "Time (s):" value, the "Realtime (ms):" and the
// "Livetime (ms):" values. The status templates are built from these rows, and so is the
// table by which the program finds a block's controls (ScalerIds.h). The ratemeter shows its
// module in the controls of block A.
#define SCALER_BLOCK_A 1017, 1020, 1023, 1027, 1030, 1032, \
                       1046, 1048, 1050, 1052, 1054, 1056, 1070, 1073, 1074, 1076
#define SCALER_BLOCK_B 1035, 1037, 1039, 1041, 1043, 1045, \
                       1058, 1060, 1062, 1063, 1064, 1065, 1099, 1101, 1182, 1184
#define SCALER_BLOCK_C 1025, 1066, 1075, 1077, 1078, 1079, \
                       1086, 1087, 1088, 1089, 1090, 1091, 1127, 1129, 1187, 1189
#define SCALER_BLOCK_D 1080, 1081, 1082, 1083, 1084, 1085, \
                       1092, 1093, 1094, 1095, 1096, 1097, 1155, 1157, 1104, 1106

// The ratemeter's own controls.
#define IDC_RM_MODULE 1001       // module combo
#define IDC_RM_MODULE_LABEL 1171 // "KORV &Module:"
// One row per bar (1 to 4): scaler combo ("#01".."#06"), progress bar (0..100), full-scale
// edit ("Max:"), rate text.
#define RATEMETER_BAR_1 1003, 1028, 1031, 1070
#define RATEMETER_BAR_2 1005, 1034, 1036, 1099
#define RATEMETER_BAR_3 1007, 1038, 1040, 1127
#define RATEMETER_BAR_4 1009, 1042, 1044, 1155
