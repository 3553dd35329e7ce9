// Control ids of the calibration delays dialog "EDITCALREGS" (resource script and code).
#pragma once

#define IDC_CR_TEXT 166
#define IDC_CR_EDIT0 1443      // 1443..1449: delays 0..6 of the current set
#define IDC_CR_LABEL0 1450     // 1450..1456: row labels
#define IDC_CR_USESAVED 1457   // "disable auto calib, use saved values"
#define IDC_CR_FW0 1458        // the measured delay 0; delays 1..6 are 1460..1465
#define IDC_CR_FWHEAD 1459
#define IDC_CR_FW1 1460
#define IDC_CR_USEFW 1467
#define IDC_CR_USEAFTER 1468
