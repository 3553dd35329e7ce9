/*
 * Passes the server's settings to the data-exchange library, skipping a store function that is
 * still null.
 */
#include "DataLib.h"

#include <algorithm>

#include "Settings.h"

RovudApi gRovud;

void PublishDatSetting()
{
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
}

void PublishTavSettings(int modules)
{
    if (!gRovud.StoreTAVSetting) return;
    // The clamp keeps m inside gTav; a negative count stores nothing.
    for (int m = 0; m < std::clamp(modules, 0, kMaxModules); ++m) gRovud.StoreTAVSetting(&gTav[m], m);
}
