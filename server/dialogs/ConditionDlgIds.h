// Control ids of the condition dialogs "SETCONDITION", "ROICONDITION" and "COMBINECONDITION"
// (korv.rc includes this file).
#pragma once

// "SETCONDITION"
#define IDC_COND_LIST 187
#define IDC_COND_COMBINE 188
#define IDC_COND_ADD 189
#define IDC_COND_EDIT 190
#define IDC_COND_DELETE 191
#define IDC_COND_DELETEALL 207
// "ROICONDITION" and "COMBINECONDITION"
#define IDC_COND_SPECTRUM 193 // ROICONDITION: "&Param.:"; COMBINECONDITION: the left condition
#define IDC_COND_ROI 171      // ROICONDITION: "&ROI:"; COMBINECONDITION: the right condition
#define IDC_COND_NAME 174
#define IDC_COND_NOT 821
#define IDC_COND_ROINAME_LABEL 820
#define IDC_COND_ROINAME 822
#define IDC_COND_OR 805
#define IDC_COND_AND 806
