// The record store of our ROVUD.DLL stand-in and the commands it relays to the server window.
// The store is one block of plain records that every process of the suite maps; the Win32 side
// (Rovud_win.cpp) names the mapping, holds the lock and calls these functions. Nothing here
// knows about Windows, so the index checks also run under the sanitizers of the host build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Rovud.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

namespace rovud {

// The display program asks for the module records of up to six modules.
inline constexpr int kClientModules = 6;

// The kinds of record the store keeps, each in a fixed number of slots.
enum class Slot : uint8_t {
    Setting, // SettingData per spectrum; the plain and the "Ext" functions share it
    Tav,     // TAVSetting per module
    Dat,     // DatSetting
    Replay,  // ReplaySetting
    Def,     // DefData
    CDef,    // CDefData, in a slot of kCDefDataClientBytes
    Status,  // StatusData per spectrum
    Sc,      // ScSetting per module
    ScInfo,  // ScInfo per module
    Views,   // SpectrumViews per spectrum: addresses of the server's process, kept, never followed
    MStatus, // MStatusData per module (device families LUM4 and NUBIS)
    Count,
};
inline constexpr int kSlotKinds = static_cast<int>(Slot::Count);

// Most slots of one kind (one per spectrum).
inline constexpr int kMaxSlots = kMaxSpectra;

// The shared block. The mapping is created zero-filled, so every slot starts "never stored".
struct Store {
    SettingData setting[kMaxSpectra];
    TAVSetting tav[kClientModules];
    DatSetting dat;
    ReplaySetting replay;
    DefData def;
    alignas(8) uint8_t cdef[kCDefDataClientBytes];
    StatusData status[kMaxSpectra];
    ScSetting sc[kMaxModules];
    ScInfo scinfo[kMaxModules];
    SpectrumViews views[kMaxSpectra];
    MStatusData mstatus[kClientModules];
    uint8_t stored[kSlotKinds][kMaxSlots]; // 1 once a process stored the slot
};

// Copies a record into slot `index` of `slot`. False, with nothing touched, for an index out of
// range or a null record.
bool Put(Store& store, Slot slot, int index, const void* rec);
// Copies a record of the slot's whole read size into slot `index` of `slot`: the client form of
// CDefData, with the words beyond the server's record, as a server of another family stores it.
// False, with nothing touched, as for Put.
bool PutClientForm(Store& store, Slot slot, int index, const void* rec);
// Copies slot `index` of `slot` into `rec`. False, with `rec` untouched, for an index out of
// range, a null record or a slot that no process has stored yet (so that a caller's live record
// is never overwritten with zeros).
bool Get(const Store& store, Slot slot, int index, void* rec);
// Marks a slot as not stored (the record stays; Get reports it absent).
void Forget(Store& store, Slot slot, int index);
bool IsStored(const Store& store, Slot slot, int index);
// Bytes that Put copies in and Get copies out for one slot of `slot`.
size_t PutBytes(Slot slot);
size_t GetBytes(Slot slot);
int SlotCount(Slot slot);

// The module count the store reports: nmodules of the CDefData stored last, kept to
// 0..kMaxModules; 0 before any CDefData was stored.
int ModuleCount(const Store& store);

// Requests that the clients send to the server window as WM_COMMAND.
enum class Request : uint8_t {
    Start,       // system 0..3
    Halt,        // system 0..3
    Continue,    // system 0..3
    Erase,       // system 0..3
    NewSetting,  // spectrum 0..63 (the server takes every setting back)
    LoadData,    // spectrum 0..63, file kind 0..0xFFFF
    AddData,     // spectrum 0..63, file kind 0..0xFFFF
    SaveData,    // spectrum 0..63, mode 0..0xFFFF
    HardwareDlg, // dialog 0..4
    LedBlink,    // module 0..3
    GetStatus,   // argument unused
};

struct ServerCommand {
    uint32_t id;     // WM_COMMAND identifier (wParam)
    uint32_t lParam;
};

// The WM_COMMAND for a request. False for an argument out of range: nothing is to be sent.
bool CommandFor(Request request, int a, int b, ServerCommand* out);

} // namespace rovud
