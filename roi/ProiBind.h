// Binding of the shaped-ROI library "KORVROI.DLL" by name, as the server and the display program
// load it at start-up.
#pragma once

#include <windows.h>

#include <cstddef>

#include "KorvRoi.h"
#include "NamedFunction.h"

// Every export. A function the library lacks stays null.
struct ProiApi {
    CreateRegionMaskFn CreateRegionMask;
    CreateWhiteBitmapFn CreateWhiteBitmap;
    SetMinSurrRectFn SetMinSurrRect;
    GetRoiCntFn GetRoiCnt;
    OpenNewProiFn OpenNewProi;
    CloseProiFn CloseProi;
    CloseAllProisFn CloseAllProis;
    OpenAllProisFn OpenAllProis;
    CreateRoiFromRegFn CreateRoiFromReg;
    GetRoiFn GetRoi;
    DeleteAllProisFn DeleteAllProis;
    FindNextRoiFn FindNextRoi;
    CopyRegFromRoiFn CopyRegFromRoi;
    DeleteRoiFn DeleteRoi;
    GetDspProisFn GetDspProis;
    DeleteDspProisFn DeleteDspProis;
    CreateProiFn CreateProi;
    EditProiFn EditProi;
    PointInProiFn PointInProi;
    FindEntryFn FindEntry;
    EditProiNFn EditProiN;
    DeleteProiFn DeleteProi;
    LVGetProiRectFn LVGetProiRect;
    LVGetProiMaskFn LVGetProiMask;
};

// One row per export, in the order of the library's ordinals (1..24).
using ProiApiEntry = NamedFunction;
#define KORV_PROI_ENTRY(fn) ProiApiEntry{#fn, offsetof(ProiApi, fn)}
inline constexpr ProiApiEntry kProiApiEntries[] = {
    KORV_PROI_ENTRY(CreateRegionMask), KORV_PROI_ENTRY(CreateWhiteBitmap), KORV_PROI_ENTRY(SetMinSurrRect),
    KORV_PROI_ENTRY(GetRoiCnt), KORV_PROI_ENTRY(OpenNewProi), KORV_PROI_ENTRY(CloseProi),
    KORV_PROI_ENTRY(CloseAllProis), KORV_PROI_ENTRY(OpenAllProis), KORV_PROI_ENTRY(CreateRoiFromReg),
    KORV_PROI_ENTRY(GetRoi), KORV_PROI_ENTRY(DeleteAllProis), KORV_PROI_ENTRY(FindNextRoi),
    KORV_PROI_ENTRY(CopyRegFromRoi), KORV_PROI_ENTRY(DeleteRoi), KORV_PROI_ENTRY(GetDspProis),
    KORV_PROI_ENTRY(DeleteDspProis), KORV_PROI_ENTRY(CreateProi), KORV_PROI_ENTRY(EditProi),
    KORV_PROI_ENTRY(PointInProi), KORV_PROI_ENTRY(FindEntry), KORV_PROI_ENTRY(EditProiN),
    KORV_PROI_ENTRY(DeleteProi), KORV_PROI_ENTRY(LVGetProiRect), KORV_PROI_ENTRY(LVGetProiMask),
};
#undef KORV_PROI_ENTRY
static_assert(sizeof(kProiApiEntries) / sizeof(kProiApiEntries[0]) == sizeof(ProiApi) / sizeof(void*),
              "one row per function of ProiApi");

// The functions each program needs.
inline constexpr const char* kServerProiFunctions[] = {
    "OpenNewProi", "DeleteAllProis", "CloseProi", "DeleteDspProis", "DeleteProi",
    "GetDspProis", "CreateProi", "FindEntry", "GetRoi", "PointInProi"};
inline constexpr const char* kDisplayProiFunctions[] = {
    "CreateRegionMask", "SetMinSurrRect", "CloseAllProis", "OpenAllProis", "CreateRoiFromReg", "GetRoi",
    "FindNextRoi", "CopyRegFromRoi", "GetRoiCnt", "DeleteRoi", "CloseProi", "OpenNewProi",
    "CreateWhiteBitmap", "EditProi", "EditProiN", "PointInProi"};

// Loads "KORVROI.DLL" (from the program's own folder first) and binds every export; returns the
// module, or null when the library is missing.
HMODULE LoadProi(ProiApi* api);
// Binds from an already loaded module; returns the number of functions bound.
int BindProi(HMODULE module, ProiApi* api);
// True when every named function is bound.
template <size_t N>
bool ProiHasFunctions(const ProiApi& api, const char* const (&names)[N]);
bool ProiHasFunction(const ProiApi& api, const char* name);

template <size_t N>
bool ProiHasFunctions(const ProiApi& api, const char* const (&names)[N])
{
    for (const char* name : names)
        if (!ProiHasFunction(api, name)) return false;
    return true;
}
