// The status records of the spectra, kept by the evaluation and published to the clients.
#pragma once

#include "SettingsRecords.h"

// The status record of every spectrum, published with StoreStatusData. Module values (state,
// realtime, fifofull, sweeps, starts) live in the record of the module's first spectrum.
extern StatusData gStatus[kMaxSpectra];
