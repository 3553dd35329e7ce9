// A freshly started server for the settings reader, shared by its tests and its fuzz target:
// built-in KORV.INI values, empty records, the reader's state and the shell flags it reads
// cleared, and the spectra's fixed sections in plain memory.
#pragma once

#include "Conditions.h"
#include "DataLib.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "EvalDll.h"
#include "Hardware.h"
#include "ProiLib.h"
#include "RunControl.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "SpectrumMemory.h"

// Backing memory for the views of all spectra. The views only borrow it, so it must outlive their
// use.
struct PlainSections {
    RoiPairs rois[kMaxSpectra];
    double values[kMaxSpectra][SpectrumValue::Count];
    SpectrumTexts texts[kMaxSpectra];
    RoiNames names[kMaxSpectra];
};

// Points the views of each spectrum into the given storage, or sets them to null when sections is
// null. Each SpectrumViews is cleared first, so a view not named here does not keep a pointer from
// an earlier test.
inline void MapPlainSections(PlainSections* sections)
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        gViews[s] = SpectrumViews{};
        gViews[s].roiview = sections ? &sections->rois[s] : nullptr;
        gViews[s].valueview = sections ? sections->values[s] : nullptr;
        gViews[s].textview = sections ? &sections->texts[s] : nullptr;
        roinameview[s] = sections ? &sections->names[s] : nullptr;
    }
}

// Assigns the globals one by one and does not map any section; a test that needs the views calls
// MapPlainSections as well. A new global that the reader depends on has to be added here, or its
// value leaks from one test into the next.
inline void ResetReaderState()
{
    FreeEvalDll();
    for (SettingData& s : gSetting) s = SettingData{};
    for (TAVSetting& t : gTav) t = TAVSetting{};
    for (ScSetting& s : gScSetting) s = ScSetting{};
    for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
    gDat = DatSetting{};
    gDef = DefData{};
    gCDef = CDefData{};
    // Has to follow the clearing of gDef and gCDef, because it sets some of their words, which
    // clearing afterwards would wipe out.
    InitStartupValues();
    SectionSkip = 0;
    DataBlockIndex = 0;
    DataBlockPos = 0;
    LoadKind = 0;
    SuspendCode = 0;
    SuspendFile[0] = '\0';
    SuspendPos = 0;
    SuspendIndex = 0;
    ScalerModule = 0;
    ScalerSkip = 0;
    sntofs0 = kMaxInputs;
    InputCountSum = kMaxInputs;
    ScalerModuleCount = 0;
    ScalerWindow = nullptr;
    WaitInfoCancel = 0;
    CurrentSelection = 0;
    SelectionPending = 0;
    // Both library tables are unbound here, so a test that wants a fake library installs it after
    // this reset.
    gRovud = RovudApi{};
    gProi = ProiLibApi{};
    for (StatusData& st : gStatus) st = StatusData{};
    for (ConditionDef& c : ConditionTable) c = ConditionDef{};
    ConditionCount = 0;
    ShapedRoiDraft = ShapedRoiDraftData{};
    LumNameDepth = -1;
    DataLoadOp = 0;
    RunNumber = 0;
    for (int m = 0; m < kMaxModules; ++m) {
        gScalerBlock[m] = nullptr;
        ScalerTimebase[m] = 0;
        scrtstart[m] = 0;
        ScalerRtOffset[m] = 0;
        gRun.AccumRealTime[m] = 0;
        gRun.SweepBase[m] = 0;
    }
    wndwidth = wndheight = wndposx = wndposy = 0;
    AutomationState = 0;
    DoubleFindProiResult = 0;
    // Comes last, so that lines logged by the steps above do not show up in the test's log.
    DoubleLog().clear();
}
