// The toolbar's button record and the numbers of its messages and notifications. Standard C++
// only: the display program builds its button arrays from it, and the layout code that uses
// it also builds in the host build.
#pragma once

#include <cstddef>
#include <cstdint>

// One button, passed by the caller in arrays (message 1044) and returned by message 1047.
struct MbToolbarButton {
    int32_t image;        // image index; for a separator its width in pixels (<= 0 becomes 8)
    int32_t command;      // command id of the notifications and the click
    int32_t imageRow;     // image row in the bitmap: y = imageRow x 19
    int32_t imageColumn;  // image column: x = imageColumn x 22 from the bitmap's first image
    uint8_t state;        // MbToolbarState bits
    uint8_t style;        // MbToolbarStyle bits
    uint8_t reserved[6];
    char help[80];        // help tip text; need not end in a NUL
};
static_assert(sizeof(MbToolbarButton) == 104);
static_assert(offsetof(MbToolbarButton, image) == 0);
static_assert(offsetof(MbToolbarButton, command) == 4);
static_assert(offsetof(MbToolbarButton, imageRow) == 8);
static_assert(offsetof(MbToolbarButton, imageColumn) == 12);
static_assert(offsetof(MbToolbarButton, state) == 16);
static_assert(offsetof(MbToolbarButton, style) == 17);
static_assert(offsetof(MbToolbarButton, reserved) == 18);
static_assert(offsetof(MbToolbarButton, help) == 24);

enum MbToolbarState : uint8_t {
    MbStateChecked = 0x01,
    MbStatePressed = 0x02,
    MbStateEnabled = 0x04,
    MbStateHidden = 0x08,
    MbStateIndeterminate = 0x10,
};

enum MbToolbarStyle : uint8_t {
    MbStyleSeparator = 0x01,
    MbStyleCheck = 0x02,
    MbStyleGroup = 0x04,      // with MbStyleCheck: one of a radio group
    MbStyleRowBreak = 0x08,
};

// Messages to a toolbar window; "id" is a button's command id. The numbers are those of the
// system's tool bar control (WM_USER + n), so callers written for one read the same.
enum MbToolbarMessage : uint32_t {
    MbEnableButton = 1025,        // wParam id, lParam low word: set (non-zero) or clear
    MbCheckButton = 1026,
    MbPressButton = 1027,
    MbHideButton = 1028,
    MbIndeterminate = 1029,
    MbIsButtonEnabled = 1033,     // wParam id; -1 when no button has it
    MbIsButtonChecked = 1034,
    MbIsButtonPressed = 1035,
    MbIsButtonHidden = 1036,
    MbIsButtonIndeterminate = 1037,
    MbSetState = 1041,            // wParam id, lParam low byte: the new state
    MbGetState = 1042,            // wParam id; the state byte, -1 when no button has it
    MbAddBitmap = 1043,           // wParam number of images, lParam bitmap handle
    MbAddButtons = 1044,          // wParam count, lParam MbToolbarButton array
    MbInsertButton = 1045,        // wParam index, lParam one MbToolbarButton
    MbDeleteButton = 1046,        // wParam index
    MbGetButton = 1047,           // wParam index, lParam MbToolbarButton to fill
    MbButtonCount = 1048,
    MbCommandToIndex = 1049,      // wParam id; -1 when no button has it
};

// High word of lParam of the WM_COMMAND (wParam = the toolbar's control id, low word of
// lParam = the button's command) that the toolbar sends to its parent.
enum MbToolbarNotify : uint16_t {
    MbNotifyPressed = 0x201,      // left button went down on a button
    MbNotifyReleased = 0x203,     // left button came up after such a press
    MbNotifyHoverStart = 0x205,   // pointer came to rest on a button (help flag 4)
    MbNotifyHoverEnd = 0x207,     // hover ended (help flag 4)
};

// Help flags given to CreateMbToolbar.
enum MbToolbarHelpFlag : int32_t {
    MbHelpTips = 0x02,            // show the help tip window
    MbHelpHover = 0x04,           // send MbNotifyHoverStart / MbNotifyHoverEnd
};
