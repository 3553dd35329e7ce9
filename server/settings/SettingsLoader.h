// Loading the modules' settings files: once at start-up, and again on request (the module
// settings dialog, the data loader, replay).
#pragma once

#include <functional>
#include <memory>

#include "Settings.h"
#include "SpectrumMemory.h"

// Start-up: reads the settings file of every module, repairs what depends on the clock, lays
// the spectra out, programs the modules and tells every client ("KORVStatus" 139 when a counts
// section went away, then 162).
void LoadStartupSettings();

// Clears the spectrum definitions of module m (all its inputs) before its settings are loaded
// again; the display program is told to delete all ROIs first.
void ResetModuleSpectra(int module);

// Loads `count` settings files, names[i] for modules[i], on request: the modules' spectrum
// definitions and the calculated spectra are cleared, the files read, the spectra laid out
// again, and the time calibrations derived for the settings now in force. Nothing is changed,
// and -1 returned, while a module acquires ("Measurement is running! Please stop first!") or
// when a file cannot be read ("File %s not found!"). 0 loaded. clearConditions: the conditions
// are deleted too, after the checks, before the files are read (their "condition=" lines
// rebuild the table).
// agreed: asked, once the checks have passed and before anything is cleared, with the sections
// that the load would lay out anew or free (PlanSettingsLoad); false changes nothing and gives
// -1. Every module is checked again after it.
int LoadSettingsOnRequest(int count, const char* const* names, const int* modules, bool clearConditions = false,
                          const std::function<bool(const LayoutPlan&)>& agreed = {});

// The sections that loading the files would lay out anew or free: the settings their headers
// give (ScanDataHeader, nothing applied) over those in force with the calculated spectra
// cleared, through LayOutSpectra's steps.
LayoutPlan PlanSettingsLoad(int count, const char* const* names, const int* modules);

// The spectra laid out again after settings were loaded: AllocSpectra, UpdateCalcSpectra,
// ApplySystemDefinition with the system word, AllocSpectra.
void LayOutSpectra();

// The settings a layout is made from (every spectrum's and every module's sweep record, the
// spectra in use), taken before a file is read, so that a file asking for a layout that cannot
// be made changes nothing.
struct LayoutSettings {
    SettingData setting[kMaxSpectra];
    TAVSetting tav[kMaxModules];
    int32_t nused;
    static std::unique_ptr<LayoutSettings> Take(); // null when there is no memory for them
    void Restore() const;
};

// False, with the message "Not enough memory!\n cannot allocate %llu channels for spectra %d!"
// and the settings of `before` back in force, when the settings a file brought ask for a
// counts section larger than any section may be; true when the spectra can be laid out.
bool LayoutFitsOrRestore(const LayoutSettings& before);

// True while a module of the server acquires, reads out or calibrates (its first spectrum's
// status word is nonzero).
bool AnyModuleBusy();
// True while the module acquires or reads out (state bit 0 or 1 of its first spectrum): its
// readout threads use its settings. The start-up's "initialising" (8) and the calibrating
// state (16), which the inspection dialog sets before the module settings commit again, do
// not count.
bool ModuleAcquiring(int module);
// ModuleAcquiring of any module. Every commit of the settings dialogs is refused while it is
// true.
bool AnyModuleAcquiring();
