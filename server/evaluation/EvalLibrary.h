// The evaluation libraries that derived spectra of kind DLL name in their comment lines, bound
// by name. The names come from a spectrum's texts, which clients and remote command sources can
// set: only a plain file name is ever opened, and only from the server's own folder.
#pragma once

// Loads the library `fileName` (a plain file name, no folder or drive) from the server's own
// folder; null when it cannot be loaded.
void* OpenEvalSpectrumLibrary(const char* fileName);
// The data-exchange library as loaded by the server (null when it is not); never released here.
void* DataExchangeModule();
// The entry point `name` of a library, or null.
void* EvalLibraryEntry(void* library, const char* name);
// Releases a library that OpenEvalSpectrumLibrary loaded.
void CloseEvalSpectrumLibrary(void* library);
