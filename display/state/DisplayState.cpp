/*
 * Holds the display table and update state, and hands out index-and-window references to displays.
 * Lookup resolves a reference only while its index still holds that same window.
 */
#include "DisplayState.h"

#include <memory>

#include "DisplayRecord.h"
#include "Options.h"
#include "ServerData.h"
#include "UpdateState.h"

DisplayTable gDisplays;
UpdateState gUpdate;

DisplayRecord* DisplayAt(int index)
{
    return index >= 0 && index < kMaxDisplays ? gDisplays.records[index] : nullptr;
}

DisplayRef RefOf(const DisplayRecord* d)
{
    // Null gives index -1, which Lookup turns back into null.
    return d ? DisplayRef{d->displayIndex, d->window} : DisplayRef{};
}

DisplayRecord* Lookup(const DisplayRef& ref)
{
    DisplayRecord* d = DisplayAt(ref.index);
    return d && d->window == ref.window ? d : nullptr;
}

void ResetDisplayState()
{
    gOptions = ClientOptions{};
    // The connection copies are large: reset them in place.
    std::destroy_at(&gServer);
    std::construct_at(&gServer);
    gDisplays = DisplayTable{};
    gUpdate = UpdateState{};
}
