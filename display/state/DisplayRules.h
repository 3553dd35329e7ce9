// How display records are set up from the server's records: the base record of a connected
// spectrum, the single and MAP views, and the scope test.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"
#include "PlotMath.h"

// How this connection's spectrum references decode (DecodeSpectrumRef).
SpectrumRefContext RefContext();

// The channels of a spectrum's setting copy, kept within its mapped counts view.
int32_t SpectrumChannels(int spectrum);

// Fills the zero-initialised base record `index` for spectrum s; returns the range to publish
// for it (the range, or half of it for a half-range spectrum).
uint32_t FillBaseRecord(DisplayRecord& d, int index, int spectrum);
// The display's own part of spectrum s's setting copy, the compression shifts of a MAP, derived
// again from the definition (as FillBaseRecord does): a copy read again from the server carries
// the server's values there, 0 before its first run.
void DeriveMapShifts(int spectrum);
void InitSingleView(DisplayRecord& d);
void InitMapView(DisplayRecord& d);
// NUBIS family: a spectrum below the base slots whose module's sweep word lacks bit 16.
int IsScopeDisplay(const DisplayRecord* d);
// The default title of a spectrum without a name.
void DefaultDisplayTitle(char* out, int size, int spectrum, int index);
