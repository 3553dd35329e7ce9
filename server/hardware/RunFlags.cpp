// The run flags shared by the user-interface thread and the readout threads.
#include "Hardware.h"

std::atomic<uint32_t> CalibBusy;
std::atomic<uint32_t> GoLineStopped;
std::atomic<uint32_t> TriggerWait;
std::atomic<uint32_t> StartStopBusy;
