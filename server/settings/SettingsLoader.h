// Loading the modules' settings files: once at start-up, and again on request (the module
// settings dialog, the data loader, replay).
#pragma once

// Start-up: reads the settings file of every module, repairs what depends on the clock, lays
// the spectra out, programs the modules and tells every client ("KORVStatus" 139 when a counts
// section went away, then 162). InitDefaults in mode 1.
void LoadStartupSettings();

// Clears the spectrum definitions of module m (all its inputs) before its settings are loaded
// again; the display program is told to delete all ROIs first.
void ResetModuleSpectra(int module);

// Loads `count` settings files, names[i] for modules[i], on request: the modules' spectrum
// definitions and the calculated spectra are cleared, the files read, and the spectra laid out
// again. Nothing is changed, and -1 returned, while a module acquires ("Measurement is running!
// Please stop first!") or when a file cannot be read ("File %s not found!"). 0 loaded.
int LoadSettingsOnRequest(int count, const char* const* names, const int* modules);

// The spectra laid out again after settings were loaded: AllocSpectra, UpdateCalcSpectra,
// ApplySystemDefinition with the system word, AllocSpectra.
void LayOutSpectra();

// True while a module of the server acquires, reads out or calibrates (its first spectrum's
// status word is nonzero).
bool AnyModuleBusy();
