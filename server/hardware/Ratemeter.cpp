// The notice to the ratemeter, alone in its file: the scalers, the scaler dialog and the
// settings code send it, and a test that keeps the scalers' doubles still links it.
#include <atomic>

#include "Messages.h"
#include "Scalers.h"
#include "SettingsPlatform.h"
#include "ShellState.h"

bool NotifyRatemeter()
{
    // The window found last may belong to a ratemeter that has ended since.
    void* window = FindRatemeterWindow();
    std::atomic_ref<void*>(gShell.ScalerWindow).store(window, std::memory_order_relaxed);
    if (window) SendRatemeterCommand(window, ScalerReread);
    return window != nullptr;
}
