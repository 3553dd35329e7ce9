#include "RovudStore.h"

#include <cstring>

#include "Messages.h"

namespace rovud {
namespace {

// One row per kind of record: where its slots lie in Store, how many there are and how many
// bytes cross in each direction.
struct SlotRow {
    int count;
    size_t offset;   // of slot 0 in Store
    size_t stride;   // bytes from one slot to the next
    size_t putBytes; // copied in by a Store/Set function
    size_t getBytes; // copied out by a Get function
};

#define KORV_SLOT(member, n, put, get) \
    SlotRow { n, offsetof(Store, member), sizeof(Store::member) / (n), put, get }

constexpr SlotRow kRows[kSlotKinds] = {
    KORV_SLOT(setting, kMaxSpectra, sizeof(SettingData), sizeof(SettingData)),
    KORV_SLOT(tav, kClientModules, sizeof(TAVSetting), sizeof(TAVSetting)),
    KORV_SLOT(dat, 1, sizeof(DatSetting), sizeof(DatSetting)),
    KORV_SLOT(replay, 1, sizeof(ReplaySetting), sizeof(ReplaySetting)),
    KORV_SLOT(def, 1, sizeof(DefData), sizeof(DefData)),
    // The server stores its 468-byte record; the display program reads the longer slot.
    KORV_SLOT(cdef, 1, sizeof(CDefData), kCDefDataClientBytes),
    KORV_SLOT(status, kMaxSpectra, sizeof(StatusData), sizeof(StatusData)),
    KORV_SLOT(sc, kMaxModules, sizeof(ScSetting), sizeof(ScSetting)),
    KORV_SLOT(scinfo, kMaxModules, sizeof(ScInfo), sizeof(ScInfo)),
    KORV_SLOT(views, kMaxSpectra, sizeof(SpectrumViews), sizeof(SpectrumViews)),
    KORV_SLOT(mstatus, kClientModules, sizeof(MStatusData), sizeof(MStatusData)),
};
#undef KORV_SLOT

constexpr bool RowsFit()
{
    for (const SlotRow& r : kRows)
        if (r.putBytes > r.stride || r.getBytes > r.stride || r.count > kMaxSlots) return false;
    return true;
}
static_assert(RowsFit(), "every record fits its slot");

const SlotRow* RowFor(Slot slot, int index)
{
    const int k = static_cast<int>(slot);
    if (k < 0 || k >= kSlotKinds) return nullptr;
    const SlotRow& r = kRows[k];
    if (index < 0 || index >= r.count) return nullptr;
    return &r;
}

} // namespace

namespace {

// Copies `bytes` of the row (its put or its whole read size) into the slot and marks it stored.
bool Copy(Store& store, Slot slot, int index, const void* rec, size_t SlotRow::*bytes)
{
    const SlotRow* r = RowFor(slot, index);
    if (!r || !rec) return false;
    std::memcpy(reinterpret_cast<char*>(&store) + r->offset + r->stride * index, rec, r->*bytes);
    store.stored[static_cast<int>(slot)][index] = 1;
    return true;
}

} // namespace

bool Put(Store& store, Slot slot, int index, const void* rec)
{
    return Copy(store, slot, index, rec, &SlotRow::putBytes);
}

bool PutClientForm(Store& store, Slot slot, int index, const void* rec)
{
    return Copy(store, slot, index, rec, &SlotRow::getBytes);
}

bool Get(const Store& store, Slot slot, int index, void* rec)
{
    const SlotRow* r = RowFor(slot, index);
    if (!r || !rec || !store.stored[static_cast<int>(slot)][index]) return false;
    std::memcpy(rec, reinterpret_cast<const char*>(&store) + r->offset + r->stride * index, r->getBytes);
    return true;
}

void Forget(Store& store, Slot slot, int index)
{
    if (RowFor(slot, index)) store.stored[static_cast<int>(slot)][index] = 0;
}

bool IsStored(const Store& store, Slot slot, int index)
{
    const SlotRow* r = RowFor(slot, index);
    return r && store.stored[static_cast<int>(slot)][index];
}

size_t PutBytes(Slot slot)
{
    const SlotRow* r = RowFor(slot, 0);
    return r ? r->putBytes : 0;
}

size_t GetBytes(Slot slot)
{
    const SlotRow* r = RowFor(slot, 0);
    return r ? r->getBytes : 0;
}

int SlotCount(Slot slot)
{
    const SlotRow* r = RowFor(slot, 0);
    return r ? r->count : 0;
}

int ModuleCount(const Store& store)
{
    if (!IsStored(store, Slot::CDef, 0)) return 0;
    int32_t n;
    std::memcpy(&n, store.cdef + offsetof(CDefData, nmodules), sizeof n);
    if (n < 0) return 0;
    return n > kMaxModules ? kMaxModules : n;
}

namespace {

// Per request: the argument ranges and how the identifier and lParam are formed.
enum class Form : uint8_t {
    PerSystem,   // a: system 0..3 picks the identifier from a four-entry table
    Fixed,       // one identifier, lParam 0
    SpectrumArg, // a: spectrum, b: kind or mode; lParam = (b << 16) | a
};

struct RequestRow {
    Form form;
    int maxA;               // a from 0 to maxA (PerSystem: 3; Fixed with maxA < 0: a not checked)
    uint32_t id;            // Fixed and SpectrumArg
    const uint32_t* ids;    // PerSystem, or the dialog table
    const uint32_t* params; // PerSystem lParams (null: 0)
};

// Erase of system 1 clears the whole system: with lParam 0 the server would erase spectrum 0 only.
constexpr uint32_t kEraseParam[4] = {kEraseSystemParam, 0, 0, 0};
// HardwareDlg 0..4: module settings, data, system definition, spectra, replay.
constexpr uint32_t kDialogCmd[5] = {CmdClientHardwareDlg, CmdClientDataDlg, CmdClientSysDefDlg,
                                    CmdClientSetDisplayDlg, CmdClientReplayDlg};
constexpr uint32_t kLedCmd[kMaxModules] = {CmdLedBlink, CmdLedBlink + 1, CmdLedBlink + 2,
                                           CmdLedBlink + 3};

constexpr RequestRow kRequests[] = {
    {Form::PerSystem, 3, 0, kStartCmd, nullptr},
    {Form::PerSystem, 3, 0, kHaltCmd, nullptr},
    {Form::PerSystem, 3, 0, kContinueCmd, nullptr},
    {Form::PerSystem, 3, 0, kEraseCmd, kEraseParam},
    {Form::Fixed, kMaxSpectra - 1, CmdNewSetting, nullptr, nullptr},
    {Form::SpectrumArg, kMaxSpectra - 1, CmdLoadData, nullptr, nullptr},
    {Form::SpectrumArg, kMaxSpectra - 1, CmdAddData, nullptr, nullptr},
    {Form::SpectrumArg, kMaxSpectra - 1, CmdSaveData, nullptr, nullptr},
    {Form::PerSystem, 4, 0, kDialogCmd, nullptr},
    {Form::PerSystem, kMaxModules - 1, 0, kLedCmd, nullptr},
    {Form::Fixed, -1, CmdGetStatus, nullptr, nullptr},
};
static_assert(sizeof(kRequests) / sizeof(kRequests[0]) == static_cast<size_t>(Request::GetStatus) + 1,
              "one row per request");

} // namespace

bool CommandFor(Request request, int a, int b, ServerCommand* out)
{
    const size_t k = static_cast<size_t>(request);
    if (k >= sizeof(kRequests) / sizeof(kRequests[0]) || !out) return false;
    const RequestRow& r = kRequests[k];
    if (r.maxA >= 0 && (a < 0 || a > r.maxA)) return false;
    switch (r.form) {
    case Form::PerSystem:
        *out = {r.ids[a], r.params ? r.params[a] : 0};
        return true;
    case Form::Fixed:
        *out = {r.id, 0};
        return true;
    case Form::SpectrumArg:
        if (b < 0 || b > 0xFFFF) return false;
        *out = {r.id, (static_cast<uint32_t>(b) << 16) | static_cast<uint32_t>(a)};
        return true;
    }
    return false;
}

} // namespace rovud
