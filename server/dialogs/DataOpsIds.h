// Control ids of the Data Operations dialog "LDATADLG" (shared by the resource script and the
// code).
#pragma once

#define IDC_DATA_LUM 1336          // "&LUM": the choice of the LUM file
#define IDC_DATA_SELECTED 1337     // "Selected Spectra"
#define IDC_DATA_NEW 1338          // "New Spectra"
#define IDC_DATA_SPECTRA_LABEL 642 // "S&pectra:"
#define IDC_DATA_SPECTRA 1171      // the spectra combo
#define IDC_DATA_NAME 110          // LUM name, or the spectrum's data-file name
#define IDC_DATA_BROWSE 382
#define IDC_DATA_SAVEHALT 108      // savedata bit 0
#define IDC_DATA_AUTOINC 111
#define IDC_DATA_CALIBR 291        // dataopts bit 0: add and subtract through the calibration
#define IDC_DATA_FORMAT 152
#define IDC_DATA_SEPHEAD 643
#define IDC_DATA_SAVE 151
#define IDC_DATA_LOAD 155
#define IDC_DATA_ADD 234
#define IDC_DATA_SUB 289
#define IDC_DATA_PTS_LABEL 644     // "Pts"
#define IDC_DATA_POINTS 244        // smoothing points
#define IDC_DATA_SMOOTH 290
#define IDC_DATA_ERASE 645
#define IDC_DATA_LISTMODE 646      // "Listmode"
#define IDC_DATA_LISTFILE 167      // savedata bit 1
#define IDC_DATA_REPLAY 1342
#define IDC_DATA_STATUS_LABEL 466  // "Status in listdata:"
#define IDC_DATA_STATUS 467        // the list-data status interval
#define IDC_DATA_SAVESETT 103      // "Sa&ve Sett."
