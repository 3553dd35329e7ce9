// The evaluation plan of the derived spectra: built at every start into a new plan object from
// the spectra's settings, the conditions and the evaluation libraries, then published. The
// definitions come from settings files and clients: a source that is not a spectrum in use, a
// size or range that no shift can reach, or an empty base switches the spectrum off
// (active = 0) instead of being followed. A spectrum whose condition cannot be tested (its ROI
// is missing) keeps its definition but is left out of the plan with a message: it never counts
// ungated.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CompiledConditions.h"
#include "Conditions.h"
#include "EvalLibrary.h"
#include "EvalPlan.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "RoiAccess.h"
#include "RunControl.h"
#include "Settings.h"
#include "SpectrumRefs.h"
#include "WaitInfo.h"

using namespace roi;

namespace {

constexpr int kMessageMs = 3000;
constexpr int kMaxDoublings = 31;
constexpr int kVerorModelType = 6;
constexpr size_t kCmLineChars = sizeof(SpectrumTexts::cmline[0]);

// Comment lines of a DLL spectrum.
enum DllLine { kInitName = 4, kInitText = 5, kExitName = 6, kEvalName = 7, kLibraryName = 8 };

// The interleaved pairs' sources (param AND 0x7FFF7FFF) for models 4 and 5, and for model 6.
constexpr uint32_t kPairs[3][2] = {{0x00020001, 0x00030002}, {0x00040003, 0x00050004}, {0x00060005, 0x00070006}};

// The doublings of `base` needed to reach at least `target`, at most 31; a base of 0 never
// reaches a target above it and takes the largest shift.
uint32_t PlanDoublings(uint64_t base, uint64_t target)
{
    if (base == 0 && target > 0) return kMaxDoublings;
    const int n = Doublings(static_cast<int64_t>(base), static_cast<int64_t>(target));
    return static_cast<uint32_t>(std::min(n, kMaxDoublings));
}

// A comment line of spectrum s, read within its field.
std::string CommentLine(int s, int line)
{
    const SpectrumTexts* texts = SpecTexts(s);
    if (!texts) return {};
    return std::string(texts->cmline[line], strnlen(texts->cmline[line], kCmLineChars));
}

bool NamesDataExchangeLibrary(const std::string& name)
{
    static const char kName[] = "ROVUD.DLL";
    if (name.size() < sizeof kName - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kName; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kName[i]) return false;
    return true;
}

// A plain file name: no folder, no drive.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos;
}

void Message(const char* format, const char* text, int value = 0) __attribute__((format(printf, 1, 0)));
void Message(const char* format, const char* text, int value)
{
    char line[192];
    std::snprintf(line, sizeof line, format, text, value);
    ShowWaitInfo(kMessageMs, line);
}

class PlanBuilder {
public:
    explicit PlanBuilder(EvalPlan& plan)
        : p_(plan), modules_(ModuleCount()), nbase_(BaseCount()), nused_(std::clamp(gDef.nused, nbase_, kMaxSpectra))
    {
    }

    void Build()
    {
        InputBits();
        for (int s = nbase_; s < nused_; ++s) Derived(s);
        SecondPass();
        for (int s = 0; s < kMaxSpectra; ++s) Snapshot(s);
        TellLeftOut();
    }

private:
    bool InUse(int v) const { return v >= 0 && v < nused_; }
    bool IsBase(int v) const { return v >= 0 && v < nbase_; }
    void Off(int s) { gSetting[s].active = 0; }
    // The condition of s attached; false, with a message, when it cannot be tested: s is then
    // left out of this plan and keeps its definition, condition included.
    bool Gated(int s)
    {
        if (AttachCondition(p_, s) != kUntestable) return true;
        LeftOut(s);
        return false;
    }
    void LeftOut(int s)
    {
        p_.InputBit[s] = 0;
        gSetting[s].PlanCond = 0;
        const uint32_t number = gSetting[s].active >> ActiveBits::CondShift;
        std::string text = std::to_string(s + 1) + " " + CommentLine(s, kCmlineName) + " (condition " +
                           std::to_string(number);
        if (number >= 1 && number <= static_cast<uint32_t>(kMaxConditions)) {
            const ConditionDef& c = ConditionTable[number - 1];
            const std::string name(c.name, strnlen(c.name, sizeof c.name));
            const std::string roi(c.roiname, strnlen(c.roiname, sizeof c.roiname));
            if (!name.empty()) text += " " + name;
            if (!roi.empty()) text += " on ROI " + roi;
        }
        leftOut_ += (leftOut_.empty() ? "" : ", ") + text + ")";
    }
    // One message for every spectrum left out of this plan.
    void TellLeftOut() const
    {
        if (leftOut_.empty()) return;
        const std::string text = "Not counted, since a ROI that its condition tests is missing or the condition "
                                 "cannot be tested: spectrum " +
                                 leftOut_ + ". Define the ROI again or change the condition.";
        ShowWaitInfo(kMessageMs, text.c_str());
    }
    void Step(uint32_t code)
    {
        if (p_.StepCount < kMaxSpectra) p_.StepCodes[p_.StepCount++] = code;
    }
    static void Append(SpectrumList& list, int s)
    {
        if (list.count < kMaxSpectra) list.items[list.count++] = s;
    }

    void InputBits()
    {
        p_.InputBit[0] = 1;
        for (int m = 0; m < modules_; ++m) {
            for (int i = 0; i < kMaxInputs; ++i) {
                const int s = m + i * modules_;
                if (s >= kInputSpectra) continue;
                p_.InputBit[s] = (gRun.PlanInputMask[m] & (1u << i)) ? 1u << s : 0;
            }
        }
    }

    void Derived(int s)
    {
        SettingData& spec = gSetting[s];
        const uint32_t kind = spec.active & ActiveBits::KindMask;
        const int x = DecodeSpecRef(static_cast<uint16_t>(spec.param & 0xFFFF));
        const int y = DecodeSpecRef(static_cast<uint16_t>(spec.param >> 16));
        const int mod = (IsBase(x) ? x : y) % modules_;
        switch (kind) {
        case KindMap: Map(s, x, y, mod); break;
        case KindTof: Tof(s, x, mod); break;
        case KindSca: Sca(s, x, y, mod); break;
        case KindPos:
        case KindSum:
        case KindDif:
        case KindCop: Plain(s, kind, x, y, mod); break;
        case KindSweepHistory: SweepHistory(s, x, mod); break;
        case KindDll:
            if (p_.DllCount < kMaxEvalDlls) Dll(s, x, y, mod);
            break;
        default: break;
        }
    }

    void Map(int s, int x, int y, int mod)
    {
        SettingData& spec = gSetting[s];
        if (!InUse(x) || !InUse(y) || spec.xdim < 1) return Off(s);
        const uint32_t xdim = static_cast<uint32_t>(spec.xdim);
        const uint32_t rows = spec.range / xdim;
        if (gSetting[x].range < xdim || rows == 0 || gSetting[y].range < rows) return Off(s);
        p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[x] | p_.InputBit[y]);
        // Shifts that the user did not fix are computed; four bits hold each.
        if (!(spec.active & ActiveBits::MapKeepX))
            spec.active = (spec.active & ~0xF00u) | std::min(PlanDoublings(xdim, gSetting[x].range), 15u) << 8;
        if (!(spec.active & ActiveBits::MapKeepY))
            spec.active = (spec.active & ~0xF000u) | std::min(PlanDoublings(rows, gSetting[y].range), 15u) << 12;
        spec.PlanXShift = (spec.active >> 8) & 0xF;
        spec.PlanYShift = (spec.active >> 12) & 0xF;
        spec.PlanYSize = rows;
        Sources(s, KindMap, x, y);
        spec.PlanXIsBase = IsBase(x);
        spec.PlanYIsBase = IsBase(y);
        p_.InputBit[s] = p_.InputBit[x] | p_.InputBit[y];
        if (!Gated(s)) return;
        Append(p_.MapList, s);
        Step(3);
    }

    void Tof(int s, int x, int mod)
    {
        SettingData& spec = gSetting[s];
        if (!(gTav[mod].sweepmode & SweepMode::TimeDiff) || p_.TofList.count > 0 || !InUse(x)) return Off(s);
        spec.xdim = static_cast<int32_t>(spec.range);
        p_.InputBit[s] = p_.InputBit[x];
        p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[x]);
        spec.PlanYSize = 1;
        spec.PlanXShift = spec.bitshift & 0xFFFF;
        spec.PlanShift = spec.bitshift & 0xFFFF;
        spec.PlanKind = KindTof;
        spec.PlanSourceX = static_cast<uint32_t>(x);
        if (!Gated(s)) return;
        Append(p_.TofList, s);
        Step(7);
    }

    void Sca(int s, int x, int y, int mod)
    {
        SettingData& spec = gSetting[s];
        if (spec.xdim < 1) return Off(s);
        p_.InputBit[s] = 0;
        if (x < 256) return Off(s);
        const uint32_t selector = spec.param & 0xFFFF;
        uint32_t rows = spec.range / static_cast<uint32_t>(spec.xdim);
        const uint32_t stamp = gScSetting[mod].scstamp;
        if (!(spec.scadiv > 0.0) || (selector == 0x100 && !(stamp & 3)) ||
            ((selector == 0x101 || selector == 0x102) && !(stamp & 2)))
            return Off(s);
        if (selector == 0x102) rows /= (spec.bitshift >> 16) + 1;
        spec.PlanYSize = rows;
        spec.PlanXShift = (spec.active >> 8) & 0xF;
        spec.PlanYShift = (spec.active >> 12) & 0xF;
        Sources(s, KindSca, static_cast<int>(selector), y);
        spec.PlanYIsBase = IsBase(y);
        spec.PlanShift = spec.bitshift & 0xFFFF;
        if (!Gated(s)) return;
        Append(p_.ScaList, s);
        Step(6);
    }

    void Plain(int s, uint32_t kind, int x, int y, int mod)
    {
        SettingData& spec = gSetting[s];
        if (spec.active & ActiveBits::NoCompression) {
            // An interleaved pair spectrum: filled by the decoders' pair evaluation when its
            // sources are one of the pairs.
            spec.PlanXShift = (spec.active >> 8) & 0xFF;
            Sources(s, kind, x, y);
            const int column = gModuleRecord[mod].ModelType == kVerorModelType ? 1 : 0;
            int32_t* spectra[3] = {&p_.IsumSpectrum1, &p_.IsumSpectrum2, &p_.IsumSpectrum3};
            for (int pair = 0; pair < 3; ++pair) {
                if ((spec.param & 0x7FFF7FFFu) != kPairs[pair][column]) continue;
                p_.IsumPairs |= 1u << pair;
                *spectra[pair] = s;
            }
            return;
        }
        if (!InUse(x) || (kind != KindCop && !InUse(y))) return Off(s);
        spec.PlanXShift = (spec.active >> 8) & 0xFF;
        Sources(s, kind, x, y);
        p_.InputBit[s] = p_.InputBit[x];
        p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[x]);
        if (kind != KindCop) {
            p_.InputBit[s] |= p_.InputBit[y];
            p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[y]);
        }
        const int condition = AttachCondition(p_, s);
        if (condition == kUntestable) return LeftOut(s);
        if (condition == 0) {
            Append(p_.PlainList, s);
            Step(0);
            p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[s]);
        } else {
            Append(p_.CondMapList, s);
            Step(4);
        }
    }

    void SweepHistory(int s, int x, int mod)
    {
        SettingData& spec = gSetting[s];
        if (!InUse(x)) return Off(s);
        spec.PlanXShift = (spec.active >> 8) & 0xFF;
        spec.PlanKind = KindSweepHistory;
        spec.PlanSourceX = static_cast<uint32_t>(x);
        // The write channel starts again at 0, except under a running module of another
        // system, whose history would otherwise be overwritten from its start.
        if (!(gStatus[mod].state & StatusState::Running))
            std::atomic_ref<uint32_t>(spec.PlanSourceY).store(0, std::memory_order_relaxed);
        p_.InputBit[s] = p_.InputBit[x];
        p_.SwMask[mod] |= static_cast<uint16_t>(p_.InputBit[x]);
        Append(p_.SwList, s);
    }

    void Dll(int s, int x, int y, int mod)
    {
        SettingData& spec = gSetting[s];
        const int z = DecodeSpecRef(static_cast<uint16_t>(spec.bitshift >> 16));
        if (!InUse(x) || !InUse(y) || !InUse(z) || spec.range == 0) return Off(s);
        // The condition first: a spectrum that is left out calls no library function.
        p_.InputBit[s] = p_.InputBit[x] | p_.InputBit[y] | p_.InputBit[z];
        if (!Gated(s)) return;
        const int n = p_.DllCount;
        EvalDllSlot slot{};
        if (!LoadDll(s, slot)) {
            p_.InputBit[s] = 0;
            spec.PlanCond = 0;
            return;
        }
        p_.Dll[n] = slot;
        spec.PlanXShift = (spec.active >> 8) & 0xF;
        spec.PlanYShift = (spec.active >> 12) & 0xF;
        Sources(s, KindDll, x, y);
        spec.PlanSourceZ = static_cast<uint32_t>(z);
        spec.PlanZShift = PlanDoublings(spec.range, gSetting[z].range);
        // Its three sources are collected per sweep as a map's are: without them in the
        // module's slots the spectrum's step would never see them present.
        p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[s]);
        p_.DllList[n] = s;
        p_.DllCount = n + 1;
        Step(5);
    }

    // The library of a DLL spectrum with its three functions, the init function called. False
    // when the spectrum is left out of this plan.
    static bool LoadDll(int s, EvalDllSlot& slot)
    {
        const std::string library = CommentLine(s, kLibraryName);
        slot.Library = DataExchangeModule();
        if (!library.empty() && !NamesDataExchangeLibrary(library)) {
            void* own = PlainFileName(library) ? OpenEvalSpectrumLibrary(library.c_str()) : nullptr;
            if (own) {
                slot.Library = own;
                slot.OwnLibrary = 1;
            } else {
                Message("Cannot load DLL %s, use ROVUD.DLL", library.c_str());
            }
        }
        const std::string evalName = CommentLine(s, kEvalName);
        slot.Eval = reinterpret_cast<EvalCalcFn>(EvalLibraryEntry(slot.Library, evalName.c_str()));
        if (!slot.Eval) {
            Message("Cannot load %s DLL Function", evalName.c_str());
            Release(slot);
            return false;
        }
        slot.Init = reinterpret_cast<EvalInitFn>(EvalLibraryEntry(slot.Library, CommentLine(s, kInitName).c_str()));
        slot.Exit = reinterpret_cast<EvalExitFn>(EvalLibraryEntry(slot.Library, CommentLine(s, kExitName).c_str()));
        if (slot.Init) {
            const std::string text = CommentLine(s, kInitText);
            const int32_t r = slot.Init(text.c_str());
            if (r != 0) {
                Message("%s DLL Function returned %d", text.c_str(), r);
                Release(slot);
                return false;
            }
        }
        return true;
    }

    static void Release(EvalDllSlot& slot)
    {
        if (slot.OwnLibrary && slot.Library) CloseEvalSpectrumLibrary(slot.Library);
        slot = EvalDllSlot{};
    }

    void Sources(int s, uint32_t kind, int x, int y)
    {
        SettingData& spec = gSetting[s];
        spec.PlanKind = kind;
        spec.PlanSourceX = static_cast<uint32_t>(x);
        spec.PlanSourceY = static_cast<uint32_t>(y);
        spec.PlanXOffset = spec.xoffset;
        spec.PlanYOffset = spec.yoffset;
    }

    // Scaler and TOF spectra of a module whose slots would otherwise need nothing complete
    // with its first input.
    void SecondPass()
    {
        for (int s = nbase_; s < nused_; ++s) {
            const uint32_t kind = gSetting[s].active & ActiveBits::KindMask;
            if (kind != KindSca && kind != KindTof) continue;
            const int mod = DecodeSpecRef(static_cast<uint16_t>(gSetting[s].param >> 16)) % modules_;
            if (p_.SlotMask[mod] == 0) p_.InputBit[s] = p_.InputBit[mod];
            p_.SlotMask[mod] |= static_cast<uint16_t>(p_.InputBit[s]);
        }
    }

    void Snapshot(int s)
    {
        const SettingData& spec = gSetting[s];
        PlanSpectrum& w = p_.Work[s];
        w.range = spec.range;
        w.xdim = spec.xdim;
        w.active = spec.active;
        w.bitshift = spec.bitshift;
        w.scaoffset = spec.scaoffset;
        w.scadiv = spec.scadiv;
        w.YSize = spec.PlanYSize;
        w.XShift = spec.PlanXShift;
        w.YShift = spec.PlanYShift;
        w.Kind = spec.PlanKind;
        w.SourceX = spec.PlanSourceX & (kMaxSpectra - 1);
        // A sweep history's write channel moves under a decoding module.
        w.SourceY = std::atomic_ref<uint32_t>(gSetting[s].PlanSourceY).load(std::memory_order_relaxed) & (kMaxSpectra - 1);
        w.XOffset = spec.PlanXOffset;
        w.YOffset = spec.PlanYOffset;
        w.XIsBase = spec.PlanXIsBase;
        w.YIsBase = spec.PlanYIsBase;
        w.Cond = spec.PlanCond;
        w.Shift = spec.PlanShift;
        w.SourceZ = spec.PlanSourceZ & (kMaxSpectra - 1);
        w.ZShift = spec.PlanZShift;
        // The scaler selector stays whole.
        if ((spec.active & ActiveBits::KindMask) == KindSca) w.SourceX = spec.PlanSourceX;
    }

    EvalPlan& p_;
    const int modules_;
    const int nbase_;
    const int nused_;
    std::string leftOut_;
};

} // namespace

void BuildEvalPlan()
{
    UpdateConditionRois();
    ResetCompiledConditions();
    auto plan = std::make_unique<EvalPlan>();
    PlanBuilder(*plan).Build();
    // The pairs of module A, unless it is running: its run was prepared without them.
    if (plan->IsumPairs && !(gStatus[0].state & StatusState::Running)) gEval.IsumPairs[0] |= plan->IsumPairs;
    PublishEvalPlan(plan.release());
}

void ResetEvalPlan()
{
    PublishEvalPlan(new EvalPlan{});
}

void FreeEvalDlls()
{
    const EvalPlan& plan = CurrentEvalPlan();
    const int count = std::clamp(plan.DllCount, 0, kMaxEvalDlls);
    for (int n = 0; n < count; ++n) {
        const EvalDllSlot& slot = plan.Dll[n];
        if (slot.Exit) slot.Exit();
        if (slot.OwnLibrary && slot.Library) CloseEvalSpectrumLibrary(slot.Library);
    }
    // Every decoding has ended: the plan goes with its libraries, and every replaced plan.
    PublishEvalPlan(new EvalPlan{});
    ReleaseReplacedEvalPlans();
}
