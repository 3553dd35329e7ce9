/*
 * Holds the shared hardware state, all zero until written and after a reset.
 */
#include "HardwareState.h"

HardwareState gHardware;

void ResetHardwareState()
{
    gHardware = HardwareState{};
}
