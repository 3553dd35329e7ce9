// Control ids of the spectrum definitions dialog "SETDISPLAY" and its definition dialogs
// "CALCSPEC", "CALCSPEC3", "CALCSPEC4", "LISTMAP", "CALCTOF" and "SCALERTOF" (the resource
// script and the code). The definition dialogs share the ids of the controls they share.
#pragma once

// "SETDISPLAY"
#define IDC_SD_LIST 187
#define IDC_SD_ADDMULTI 188
#define IDC_SD_ADDCALC 189
#define IDC_SD_EDIT 190
#define IDC_SD_DELETE 191
#define IDC_SD_INTERLEAVED 192
#define IDC_SD_ADDTOF 200
#define IDC_SD_DELETEALL 207
#define IDC_SD_CONDITIONS 208
#define IDC_SD_ADDSCALER 258

// Shared by the definition dialogs
#define IDC_DEF_SOURCE1 193   // left / x source ("Param.:")
#define IDC_DEF_SOURCE2 171   // right / y source
#define IDC_DEF_RANGE 216     // range / x range
#define IDC_DEF_YRANGE 172    // y range
#define IDC_DEF_NAME 174
#define IDC_DEF_CONDITION 270
#define IDC_DEF_MODULE 1171
#define IDC_DEF_MODULE_LABEL 647
#define IDC_DEF_THRESHOLD1 182 // also the distance of interleaved pair 1
#define IDC_DEF_THRESHOLD2 183

// "CALCSPEC"
#define IDC_CS_SUM 805
#define IDC_CS_DIF 806
#define IDC_CS_COPY 807
#define IDC_CS_SWEEP 808
#define IDC_CS_DLL 809
#define IDC_CS_DLLEDIT 271
#define IDC_CS_WRAP 815
#define IDC_CS_TRUNC 816

// "CALCSPEC3" and "CALCSPEC4"
#define IDC_IS_STARTDIST 184
#define IDC_IS_CHECK1 817
#define IDC_IS_CHECK2 818
#define IDC_IS_CHECK3 819
#define IDC_IS_DIST1 182
#define IDC_IS_DIST2 185
#define IDC_IS_DIST3 186
#define IDC_IS_NAME1 174
#define IDC_IS_NAME2 197
#define IDC_IS_NAME3 199

// "LISTMAP"
#define IDC_LM_XZOOM 175
#define IDC_LM_XOFFSET 176
#define IDC_LM_XCOMPR 177
#define IDC_LM_YZOOM 178
#define IDC_LM_YOFFSET 179
#define IDC_LM_YCOMPR 180

// "CALCTOF"
#define IDC_TOF_BINWIDTH 133

// "SCALERTOF": 216 x range, 172 y range, 177 x compression, 180 y compression (the same field's
// id as in LISTMAP; 209 is the static beside it).
#define IDC_SC_XRANGE_LABEL 263
#define IDC_SC_YRANGE_LABEL 264
#define IDC_SC_YOFFSET_LABEL 265
#define IDC_SC_YOFFSET 266
#define IDC_SC_XOFFSET 267
#define IDC_SC_BINSIZE 268
#define IDC_SC_XZOOM 274
#define IDC_SC_YZOOM 275
#define IDC_SC_XCOMPR 177
#define IDC_SC_YCOMPR 180
#define IDC_SC_YCOMPR_LABEL 209
