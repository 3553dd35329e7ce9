// The data-exchange library ROVUD.DLL as the programs call it: every function is bound by
// name at run time. Records pass by address and the library copies them; indexes are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NamedFunction.h"
#include "SettingsRecords.h"
#include "SpectrumSections.h"

// What GetCDefData fills: the 468-byte CDefData that the server stores, followed by the words
// that the display program reads beyond it. The server does not store them; they read as zero.
struct CDefDataClient {
    CDefData def;
    int32_t furtherspectra[6]; // byte 468: further spectra of modules 0..5
    int32_t unused492[2];
    int32_t inputcount[4];     // byte 500: input count of modules A..D
    int32_t unused516[4];
    int32_t resolution[4];     // byte 532: time-resolution code of modules A..D
};
static_assert(sizeof(CDefDataClient) == 548);
static_assert(offsetof(CDefDataClient, furtherspectra) == 468);
static_assert(offsetof(CDefDataClient, inputcount) == 500);
static_assert(offsetof(CDefDataClient, resolution) == 532);
inline constexpr size_t kCDefDataClientBytes = sizeof(CDefDataClient);

// The status of one module that GetMStatusData hands out for the device families LUM4 and NUBIS.
// No server of this suite fills it; a foreign server stores it (in the tests, the display's
// server peer with StoreMStatusData).
struct MStatusData {
    uint32_t state;    // bit 0 on, bits 1-2 reading out
    uint32_t reserved4;
    double time;       // seconds
    double values[5];  // bytes 16, 24, 32, 40, 48
    uint8_t unused56[16];
};
static_assert(sizeof(MStatusData) == 72);
static_assert(offsetof(MStatusData, time) == 8);
static_assert(offsetof(MStatusData, values) == 16);
static_assert(offsetof(MStatusData, values) + 4 * sizeof(double) == 48);

extern "C" {
typedef int (*RovudStoreSettingDataFn)(const SettingData* rec, int spectrum);
typedef int (*RovudGetSettingDataFn)(SettingData* rec, int spectrum);
typedef int (*RovudStoreTAVSettingFn)(const TAVSetting* rec, int module);
typedef int (*RovudGetTAVSettingFn)(TAVSetting* rec, int module);
typedef int (*RovudStoreDatSettingFn)(const DatSetting* rec);
typedef int (*RovudGetDatSettingFn)(DatSetting* rec);
typedef int (*RovudStoreReplaySettingFn)(const ReplaySetting* rec);
typedef int (*RovudGetReplaySettingFn)(ReplaySetting* rec);
typedef int (*RovudStoreDefDataFn)(const DefData* rec);
typedef int (*RovudGetDefDataFn)(DefData* rec);          // nonzero once a record was stored
typedef int (*RovudStoreCDefDataFn)(const CDefData* rec);
typedef int (*RovudGetCDefDataFn)(CDefDataClient* rec);
typedef int (*RovudStoreStatusDataFn)(const StatusData* rec, int spectrum);
typedef int (*RovudGetStatusDataFn)(StatusData* rec, int spectrum);
typedef int (*RovudGetMStatusDataFn)(MStatusData* rec, int module);
typedef int (*RovudStoreMStatusDataFn)(const MStatusData* rec, int module);
typedef int (*RovudStoreCDefDataClientFn)(const CDefDataClient* rec);
typedef int (*RovudStoreDataFn)(const SpectrumViews* views, int spectrum);
typedef int (*RovudGetSValFn)(int display, int channel);  // -1 channel count, -2 display exists
typedef int (*RovudSetScSettingFn)(const ScSetting* rec, int module);
typedef int (*RovudGetScSettingFn)(ScSetting* rec, int module);
typedef int (*RovudSetScInfoFn)(const ScInfo* rec, int module);
typedef int (*RovudGetScInfoFn)(ScInfo* rec, int module); // (NULL, -1): module count
typedef int (*RovudClientExecFn)(void* serverWindow);     // > 31 on success
typedef int (*RovudDestroyClientFn)(void);
typedef int (*RovudServExecFn)(void* frameWindow);        // >= 32: a server window exists
typedef int (*RovudVoidFn)(void);
typedef int (*RovudIntFn)(int value);
typedef int (*RovudIntIntFn)(int a, int b);
typedef int (*RovudGetQD4SettingFn)(void* rec, int module);
typedef int (*RovudOpaqueFn)(void* arg);
}

// Every function any program binds. A function the library lacks stays null.
struct RovudApi {
    RovudStoreSettingDataFn StoreSettingData;
    RovudGetSettingDataFn GetSettingData;
    RovudStoreSettingDataFn StoreExtSettingData;
    RovudGetSettingDataFn GetExtSettingData;
    RovudStoreTAVSettingFn StoreTAVSetting;
    RovudGetTAVSettingFn GetTAVSetting;
    RovudStoreDatSettingFn StoreDatSetting;
    RovudGetDatSettingFn GetDatSetting;
    RovudStoreReplaySettingFn StoreReplaySetting;
    RovudGetReplaySettingFn GetReplaySetting;
    RovudStoreDefDataFn StoreDefData;
    RovudGetDefDataFn GetDefData;
    RovudStoreCDefDataFn StoreCDefData;
    RovudStoreStatusDataFn StoreStatusData;
    RovudStoreDataFn StoreData;
    RovudGetSValFn GetSVal;
    RovudSetScSettingFn SetScSetting;
    RovudSetScInfoFn SetScInfo;
    RovudGetScInfoFn GetScInfo;
    RovudClientExecFn ClientExec;
    RovudDestroyClientFn DestroyClient;
    // The server binds the 21 above; the display program and the ratemeter also these.
    RovudGetCDefDataFn GetCDefData;
    RovudGetStatusDataFn GetStatusData;
    RovudGetMStatusDataFn GetMStatusData;
    RovudGetScSettingFn GetScSetting;
    RovudServExecFn ServExec;
    RovudVoidFn UnregisterClient;
    RovudGetQD4SettingFn GetQD4Setting;
    RovudIntFn GetStatus;
    RovudIntFn NewSetting;
    RovudVoidFn NewData;
    RovudIntFn Start;
    RovudIntFn Halt;
    RovudIntFn Continue;
    RovudIntFn Erase;
    RovudIntIntFn LoadData;
    RovudIntIntFn AddData;
    RovudIntIntFn SaveData;
    RovudIntFn HardwareDlg;
    RovudIntFn LedBlink;
    RovudOpaqueFn SaveSetting;
    RovudOpaqueFn RunCmd;
    // What a server of another device family stores beyond our server's records: the module
    // status and the client form of CDefData (bound by the display's server peer only).
    RovudStoreMStatusDataFn StoreMStatusData;
    RovudStoreCDefDataClientFn StoreCDefDataClient;
};

// One row per bound function: its exported name and where its pointer lives in RovudApi.
using RovudEntry = NamedFunction;
#define KORV_ROVUD_ENTRY(fn) RovudEntry{#fn, offsetof(RovudApi, fn)}
inline constexpr RovudEntry kRovudEntries[] = {
    KORV_ROVUD_ENTRY(StoreSettingData), KORV_ROVUD_ENTRY(GetSettingData),
    KORV_ROVUD_ENTRY(StoreExtSettingData), KORV_ROVUD_ENTRY(GetExtSettingData),
    KORV_ROVUD_ENTRY(StoreTAVSetting), KORV_ROVUD_ENTRY(GetTAVSetting),
    KORV_ROVUD_ENTRY(StoreDatSetting), KORV_ROVUD_ENTRY(GetDatSetting),
    KORV_ROVUD_ENTRY(StoreReplaySetting), KORV_ROVUD_ENTRY(GetReplaySetting),
    KORV_ROVUD_ENTRY(StoreDefData), KORV_ROVUD_ENTRY(GetDefData),
    KORV_ROVUD_ENTRY(StoreCDefData), KORV_ROVUD_ENTRY(StoreStatusData),
    KORV_ROVUD_ENTRY(StoreData), KORV_ROVUD_ENTRY(GetSVal),
    KORV_ROVUD_ENTRY(SetScSetting), KORV_ROVUD_ENTRY(SetScInfo),
    KORV_ROVUD_ENTRY(GetScInfo), KORV_ROVUD_ENTRY(ClientExec),
    KORV_ROVUD_ENTRY(DestroyClient),
    KORV_ROVUD_ENTRY(GetCDefData), KORV_ROVUD_ENTRY(GetStatusData),
    KORV_ROVUD_ENTRY(GetMStatusData), KORV_ROVUD_ENTRY(GetScSetting),
    KORV_ROVUD_ENTRY(ServExec), KORV_ROVUD_ENTRY(UnregisterClient),
    KORV_ROVUD_ENTRY(GetQD4Setting), KORV_ROVUD_ENTRY(GetStatus),
    KORV_ROVUD_ENTRY(NewSetting), KORV_ROVUD_ENTRY(NewData),
    KORV_ROVUD_ENTRY(Start), KORV_ROVUD_ENTRY(Halt), KORV_ROVUD_ENTRY(Continue),
    KORV_ROVUD_ENTRY(Erase), KORV_ROVUD_ENTRY(LoadData), KORV_ROVUD_ENTRY(AddData),
    KORV_ROVUD_ENTRY(SaveData), KORV_ROVUD_ENTRY(HardwareDlg), KORV_ROVUD_ENTRY(LedBlink),
    KORV_ROVUD_ENTRY(SaveSetting), KORV_ROVUD_ENTRY(RunCmd),
    KORV_ROVUD_ENTRY(StoreMStatusData), KORV_ROVUD_ENTRY(StoreCDefDataClient),
};
#undef KORV_ROVUD_ENTRY
static_assert(sizeof(kRovudEntries) / sizeof(kRovudEntries[0]) == sizeof(RovudApi) / sizeof(void*),
              "one row per function of RovudApi");
// The first 21 rows are the functions the server binds.
inline constexpr int kServerRovudFunctions = 21;
