// The server connection (sections and records) and the server's status notifications.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DisplayRules.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "Program.h"
#include "UpdateTimer.h"
#include "FrameLibraries.h"
#include "Messages.h"
#include "ServerData.h"
#include "StatusPanel_win.h"
#include "TextDialogs.h"
#include "UpdateState.h"
#include "resource.h"

namespace {

// The bytes a mapped view really holds.
size_t ViewBytes(const void* view)
{
    MEMORY_BASIC_INFORMATION info{};
    if (!view || VirtualQuery(view, &info, sizeof info) == 0) return 0;
    // VirtualQuery counts whole pages, so this can be larger than the size the section was created
    // with.
    return info.RegionSize;
}

// Unmaps the view before closing its handle and clears both, so a second call on the same pair
// does nothing. bytes may be null.
void CloseView(void*& view, void*& mapping, size_t* bytes)
{
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    view = nullptr;
    mapping = nullptr;
    if (bytes) *bytes = 0;
}

// Opens and maps a section of the server by name with write access; false (view and handle
// empty) when it does not exist or cannot be mapped. A view still held from before is
// released first.
bool OpenSection(const char* format, int spectrum, void*& view, void*& mapping, size_t* bytes)
{
    CloseView(view, mapping, bytes);
    char name[64];
    SectionName(name, sizeof name, format, gOptions.family, spectrum);
    HANDLE h = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!h) return false;
    // A length of 0 maps the section from its start to its end, so the size need not be known
    // here.
    void* v = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0);
    if (!v) {
        // The caller's view and handle are set only after both steps succeed, so the handle has to
        // be closed here or it would leak.
        CloseHandle(h);
        return false;
    }
    view = v;
    mapping = h;
    if (bytes) *bytes = ViewBytes(v);
    return true;
}

// Reads into a zeroed local and copies it to gServer only on success, so a failed read leaves the
// earlier definitions in place. From FamilyPeln on, the compact record is derived from the full
// one; for lower families the leading bytes are taken as the compact record.
void ReadDefinitions(bool* ok)
{
    const int family = gOptions.family;
    DefData full{};
    *ok = KORV_ROVUD(GetDefData, &full) != 0;
    if (family >= FamilyPeln) {
        if (*ok) {
            gServer.def = full;
            CopyDefDataCompact(&gServer.compact, &gServer.def);
        }
        // This read does not depend on ok. OpenScopeSemaphores takes its slot count from cdef.
        if (family >= FamilyRizev) KORV_ROVUD(GetCDefData, &gServer.cdef);
    } else if (*ok) {
        // These libraries fill the compact record itself.
        std::memcpy(&gServer.compact, &full, sizeof gServer.compact);
    }
}

// Needs the compact record that ReadDefinitions fills, because the base spectrum count decides how
// many FamilyPeln modules are read: 11 reads one, 12 reads two and 18 reads three. A family
// without a branch here reads nothing.
void ReadModuleRecords()
{
    const int family = gOptions.family;
    const int base = gServer.compact.baseSpectra;
    if (family == FamilyPeln) {
        KORV_ROVUD(GetTAVSetting, &gServer.tav[0], 0);
        if (base > 11) KORV_ROVUD(GetTAVSetting, &gServer.tav[1], 1);
        if (base > 17) KORV_ROVUD(GetTAVSetting, &gServer.tav[2], 2);
    } else if (family == FamilyRizev || family == FamilyKorv) {
        const int modules = std::min(ClampedModules(), kMaxModules);
        for (int m = 0; m < modules; ++m) KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
    } else if (family == FamilyLum4 || family == FamilyNubis) {
        // At least one module is read, even when the definitions give none.
        const int modules = std::max(ClampedModules(), 1);
        for (int m = 0; m < modules; ++m) {
            KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
            KORV_ROVUD(GetQD4Setting, static_cast<void*>(gServer.qd4[m]), m);
            KORV_ROVUD(GetMStatusData, &gServer.mstatus[m], m);
        }
        if (family == FamilyNubis) OpenScopeSemaphores();
    }
}

// Status code 162: the definitions, records and settings read again.
void RereadRecords()
{
    const int family = gOptions.family;
    bool ok = false;
    ReadDefinitions(&ok);
    KORV_ROVUD(GetDatSetting, &gServer.dat);
    KORV_ROVUD(GetReplaySetting, &gServer.replay);
    if (family == FamilyPeln) {
        KORV_ROVUD(GetTAVSetting, &gServer.tav[0], 0);
        if (gOptions.adcnum > 11) KORV_ROVUD(GetTAVSetting, &gServer.tav[1], 1);
        if (gOptions.adcnum > 17) KORV_ROVUD(GetTAVSetting, &gServer.tav[2], 2);
    } else if (family >= FamilyRizev) {
        const int modules = std::max(ClampedModules(), 1);
        for (int m = 0; m < modules; ++m) KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
    }
    gOptions.adcnum = gServer.compact.baseSpectra;
    UpdateSystemMenus();
    // The count comes from the server and indexes fixed arrays, hence the clamp.
    const int inUse = std::clamp(gServer.compact.spectraInUse, 0, kMaxSpectra);
    for (int s = 0; s < inUse; ++s) KORV_ROVUD(GetExtSettingData, &gServer.settings[s], s);
    // A second pass, so that each call runs with the settings of all spectra in use already
    // reread.
    for (int s = 0; s < inUse; ++s) DeriveMapShifts(s);
}

} // namespace

// Can be called again after a reconnect: handles already open are kept, and a slot whose semaphore
// could not be opened stays null and is tried again. The slot count comes from gServer.cdef, so
// ReadDefinitions must run first.
void OpenScopeSemaphores()
{
    const int slots = std::clamp(gServer.cdef.def.nbaseslots, 0, kMaxSpectra);
    for (int i = 0; i < slots; ++i) {
        if (gServer.scopeSemaphores[i]) continue;
        char name[32];
        std::snprintf(name, sizeof name, "NUBIS_SCOPE_%d", i);
        gServer.scopeSemaphores[i] = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name);
    }
}

// Frees the base display records, then unmaps the sections of all kMaxSpectra slots, not just
// those in use; empty slots pass through CloseView unchanged. When windows may be open, callers
// close them first.
void DisconnectServerData()
{
    for (int d = gDisplays.baseCount - 1; d >= 0; --d) FreeDisplayRecord(d);
    gDisplays.baseCount = 0;
    for (int s = kMaxSpectra - 1; s >= 0; --s) {
        SpectrumViews& v = gServer.views[s];
        SectionBytes& b = gServer.bytes[s];
        // CloseView takes a void pointer by reference, so the typed view goes through a local. The
        // member must then be cleared by hand, or it would still point at unmapped memory. The
        // values view below is handled the same way.
        void* counts = v.countsview;
        CloseView(counts, v.countsmap, &b.counts);
        v.countsview = nullptr;
        CloseView(v.textview, v.textmap, &b.text);
        void* values = v.valueview;
        CloseView(values, v.valuemap, &b.values);
        v.valueview = nullptr;
        CloseView(v.roiview, v.roimap, &b.roi);
        if (gServer.roiNameViews[s]) gServer.namedRoisPresent = 0;
        void* nameMap = gServer.roiNameMaps[s];
        CloseView(gServer.roiNameViews[s], nameMap, &gServer.roiNameBytes[s]);
        gServer.roiNameMaps[s] = nullptr;
    }
}

// Drops any current connection, maps the sections, reads the records and opens one display for
// each spectrum that has counts, a positive range and a nonzero active word. Returns 1 when
// displays were opened, and 0 when no spectrum qualifies or the display records cannot be
// allocated.
int ConnectServerData()
{
    if (gServer.connected) {
        // Windows close before DisconnectServerData frees the records and unmaps the views they
        // may still draw from.
        CloseAllChildren();
        gDisplays.totalCount = 0;
        DisconnectServerData();
        gServer.nextWindowStyle = 0;
        ShowWindow(gFrame.mdiClient, SW_SHOW);
    }
    gServer.connected = 0;
    gServer.namedRoisPresent = 0;
    for (int i = 0; i < kMaxSpectra; ++i) {
        void* nameMap = gServer.roiNameMaps[i];
        const bool mapped = OpenSection("%s_RN_%d", i, gServer.roiNameViews[i], nameMap, &gServer.roiNameBytes[i]);
        gServer.roiNameMaps[i] = nameMap;
        // The first missing index ends the search: with sections 0, 1 and 3 present, only 0 and 1
        // are mapped.
        if (!mapped) break;
        gServer.namedRoisPresent = 1;
    }
    bool ok = false;
    ReadDefinitions(&ok);
    std::vector<int> shown;
    if (ok) {
        gServer.statusRecords = ClampedBaseSpectra();
        const int base = gServer.statusRecords;
        // Takes the larger count, so spectra beyond the base ones are included. With 8 base
        // spectra and 12 in use, 12 are opened, but only the first 8 have a status record.
        const int n = std::clamp(std::max(gServer.compact.baseSpectra, gServer.compact.spectraInUse), 0, kMaxSpectra);
        KORV_ROVUD(GetDatSetting, &gServer.dat);
        KORV_ROVUD(GetReplaySetting, &gServer.replay);
        ReadModuleRecords();
        const bool shifted = gOptions.family < FamilyPeln; // record 0 is the system record
        for (int i = 0; i < n; ++i) {
            SettingData& set = gServer.settings[i];
            // Cleared before the read, so that a read that fills in nothing leaves the spectrum
            // out of the shown list below.
            set.range = 0;
            set.active = 0;
            KORV_ROVUD(GetExtSettingData, &set, i);
            if (i < base) {
                // For the shifted families spectrum 0 has its status in record 1, spectrum 1 in
                // record 2, and so on.
                const int k = shifted ? i + 1 : i;
                KORV_ROVUD(GetStatusData, &gServer.status[k], k);
            }
            SpectrumViews& v = gServer.views[i];
            SectionBytes& b = gServer.bytes[i];
            // The results of these four calls are not tested. A section that cannot be opened
            // leaves a null view, and only a missing counts view keeps the spectrum from being
            // shown.
            OpenSection("%s_RG_%d", i, v.roiview, v.roimap, &b.roi);
            void* values = v.valueview;
            OpenSection("%s_CT_%d", i, values, v.valuemap, &b.values);
            v.valueview = static_cast<double*>(values);
            OpenSection("%s_CM_%d", i, v.textview, v.textmap, &b.text);
            void* counts = v.countsview;
            OpenSection("%s_S0_%d", i, counts, v.countsmap, &b.counts);
            v.countsview = static_cast<uint32_t*>(counts);
            if (v.countsview && set.range > 0 && set.active != 0) shown.push_back(i);
        }
        UpdateSystemMenus();
    }
    // Also reached when the definitions could not be read, since the list is then still empty.
    if (shown.empty()) {
        ResMessageBox(MB_ICONSTOP, IDS_NO_DATA);
        return 0;
    }
    gServer.connected = 1;
    gDisplays.baseCount = static_cast<int32_t>(shown.size());
    gDisplays.windowCount = 0;
    gDisplays.totalCount = gDisplays.baseCount;
    if (!AllocDisplayRecords()) {
        DisconnectServerData();
        return 0;
    }
    for (int d = 0; d < gDisplays.baseCount; ++d) {
        // Displays are numbered without gaps: if spectra 0, 2 and 5 are shown, display 1 holds
        // spectrum 2.
        const int s = shown[d];
        DisplayRecord& rec = *gDisplays.records[d];
        // The range from FillBaseRecord goes into a copy that is sent to the server, so this
        // assignment leaves gServer.settings[s] alone.
        SettingData published = gServer.settings[s];
        published.range = FillBaseRecord(rec, d, s);
        KORV_ROVUD(StoreExtSettingData, &published, s);
        std::copy(gOptions.metrics, gOptions.metrics + 4, rec.metrics);
    }
    // Sent once, after the settings of all shown spectra have been stored.
    KORV_ROVUD(NewSetting, 0);
    if (gOptions.statusbox != 0) CreateStatusPanel();
    // Runs backwards, so display 0 is opened last.
    for (int d = gDisplays.baseCount - 1; d >= 0; --d) OpenSpectrumDisplay(d);
    return 1;
}

LRESULT OnServerStatus(WPARAM code)
{
    switch (code) {
    case StatusLayoutChanged: {
        const bool wasMinimized = gFrame.minimized != 0;
        // A minimized frame has no usable client area to tile in, so it is restored for the
        // rebuild and minimized again at the end.
        if (wasMinimized) ShowWindow(gFrame.frame, SW_RESTORE);
        CloseAllChildren();
        // ConnectServerData creates a new panel when the option is on, so the old one has to go
        // first.
        DestroyStatusPanel();
        ConnectServerData();
        SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        // As at the start: the status of the new layout asked for and shown. The records read
        // at the connection still hold the sums of the old sections until the server, asked,
        // publishes those of the new ones; the timer's next reading of the panel shows them.
        RefreshStatus();
        if (wasMinimized) ShowWindow(gFrame.frame, SW_MINIMIZE);
        return 0;
    }
    case StatusSectionsGoing:
        // Live updates and the connected flag are switched off before the views are unmapped, so
        // code that tests them no longer reads the sections.
        gUpdate.liveUpdate = gUpdate.runningAtTick = 0;
        gServer.connected = 0;
        CloseAllChildren();
        DestroyStatusPanel();
        gDisplays.totalCount = 0;
        DisconnectServerData();
        // ConnectServerData resets this style only while connected is set. It is 0 here, so the
        // maximized style lasts into the next connection.
        gServer.nextWindowStyle = WS_MAXIMIZE;
        return 0;
    case StatusMappingChanged:
    case StatusChanged:
        if (code == StatusMappingChanged) UpdateDisplayTitles();
        RereadRecords();
        RestoreBaseName();
        RefreshStatus();
        return 0;
    default:
        return 0;
    }
}
