// Resource numbers of VORLIX.EXE (menus, accelerators and the frame icon have names).
#pragma once

// String table.
#define IDS_CAPTION 18             // "VORLIX", the caption of every message
#define IDS_PRINT_DOCUMENT 24
#define IDS_CANNOT_PRINT 25
#define IDS_CANT_LOAD_LIBRARY 26
#define IDS_START_SERVER 27
#define IDS_NO_DATA 28
#define IDS_MEMORY_ERROR 29
#define IDS_NO_MORE_DISPLAYS 30
#define IDS_COLOR_WRITE_ERROR 31
#define IDS_COLOR_READ_ERROR 32
#define IDS_SCALE_LIMITS 37
#define IDS_HALT_FIRST 38
#define IDS_COLOR_NOT_POSSIBLE 39
#define IDS_ELEMENT_COLOR 40
#define IDS_GLIDEX_MISSING 41
#define IDS_PRINTER_INIT 4008
#define IDS_NO_METAFILE 4009
#define IDS_NO_PRINTER 4010
#define IDS_ERASING 4019
#define IDS_ERASE_ALL 4023
#define IDS_CONTINUE 4025
#define IDS_START_SYSTEM 4026
#define IDS_ERASE_SYSTEM 4027
// The status bar's line while a shape is drawn, one per shape: polygon, circle, ring, pie.
#define IDS_SHAPE_HINT_POLYGON 4070
// The help tip of a tool is string 10000 + command; its status-bar text is string = command.
#define IDS_TOOL_HELP_BASE 10000

// Icons: the frame's is named "WEPWIN".
#define IDI_DISPLAY 51

// Bitmaps.
#define IDB_MARKER_OR 104
#define IDB_MARKER_AND 105
#define IDB_TOOL_BASE 820 // 820 + tool, tools 0..66

// The About box.
#define IDD_ABOUT 300
#define IDC_ABOUT_PLATFORM 592
