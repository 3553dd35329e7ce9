// The DDE server: service "KORV", topic "KORV-".
#pragma once

#include <cstdint>

// WM_DDE_INITIATE to the main window: `client` is the initiating window (HWND, wParam).
void DdeInitiate(void* client, intptr_t lParam);
// Ends every conversation (WM_DESTROY of the main window, before WM_QUIT).
void DdeTerminateAll();
