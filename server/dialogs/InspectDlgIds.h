// Control ids of the module inspection dialog (resource scripts and code).
#pragma once

#define IDC_IN_TESTGROUP 784
#define IDC_IN_MONGROUP 786
#define IDC_IN_PULSERGROUP 789
#define IDC_IN_TESTPULSES 790
#define IDC_IN_READ 1292
#define IDC_IN_TESTUSB 1297
#define IDC_IN_PATTERN 1298
#define IDC_IN_TESTRAM 1299
#define IDC_IN_FORMAT0 1321 // 1321..1328: the list-data format lines
#define IDC_IN_FIFOFULL 1335
#define IDC_IN_INTERNAL 1415
#define IDC_IN_OVEN 1416
#define IDC_IN_EXTERNAL 1417
#define IDC_IN_TEST 1418
#define IDC_IN_FREQOVEN 1419
#define IDC_IN_SETUPPLL 1420
#define IDC_IN_FREQINTERNAL 1421
#define IDC_IN_FREQEXTERNAL 1422
#define IDC_IN_CALDELAYS 1442
#define IDC_IN_CALOFFSETS 1469

// The monitor value fields, in the order of the module's monitor table.
#define IDC_IN_MON0 1426
#define IDC_IN_MON1 1427
#define IDC_IN_MON2 1232
#define IDC_IN_MON3 1231
#define IDC_IN_MON4 1236
#define IDC_IN_MON5 1228
#define IDC_IN_MON6 1428
#define IDC_IN_MON7 1429
#define IDC_IN_MON8 1430
#define IDC_IN_MON9 1431
#define IDC_IN_MON10 1432
#define IDC_IN_MON11 1423
#define IDC_IN_MON12 1433
#define IDC_IN_MON13 1237
#define IDC_IN_MON14 1424
#define IDC_IN_MON15 1425
#define IDC_IN_MON16 1434
#define IDC_IN_MON17 1435
#define IDC_IN_MON18 1436
#define IDC_IN_MON19 1437
#define IDC_IN_MON20 1438
#define IDC_IN_MON21 1439
#define IDC_IN_MON22 1440
#define IDC_IN_MON23 1441
