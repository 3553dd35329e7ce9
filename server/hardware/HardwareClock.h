// Every wait of the hardware start-up and the device functions (the DDR waits, the PLL pauses,
// the SPI and measurement polls, the input polls, the start-up pause) and the clock of their
// deadlines. In the program a wait is DelayMs (a modal pause with messages flowing above 200 ms)
// and the clock is monotonic; tests put the simulated modules' clock here, so that the slow
// paths cost no real time.
#pragma once

#include <cstdint>

struct HardwareClock {
    int64_t (*nowMs)();    // monotonic milliseconds
    void (*delayMs)(int ms);
};

void HardwareDelayMs(int ms);
int64_t HardwareNowMs();
// Another clock for the waits; null puts the program's back.
void SetHardwareClock(const HardwareClock* clock);
