// Where the display records live, from NewDisplayRecord to ReleaseDisplayRecord. The build
// chooses the store: the program takes its records from the heap (RecordStore_win.cpp); the
// display's Windows test programs link the guarded store (RecordStoreGuard_win.cpp), in which
// a record that was released can be neither read nor written again, so that a pointer kept
// past a display's close fails the test that reaches it instead of passing over it.
#pragma once

struct DisplayRecord;

// A zeroed record; null when there is no memory for one.
DisplayRecord* NewDisplayRecord();
// The record given back; null is allowed.
void ReleaseDisplayRecord(DisplayRecord* d);
