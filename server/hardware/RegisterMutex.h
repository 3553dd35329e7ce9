// The per-module register semaphore (initial and maximum count 1) that serialises every
// transaction with a module. Win32 semaphores in the program; a standard semaphore in the
// host build.
#pragma once

// Creates the module's semaphore (when the module is opened). Returns false on failure.
bool CreateRegisterMutex(int module);
// Closes and forgets it (when the modules are closed).
void CloseRegisterMutex(int module);
bool HasRegisterMutex(int module);
// Up to `tries` waits of `waitMs` each (-1, INFINITE: one wait without a limit), stopping at the
// first success. False when the semaphore could not be taken (or does not exist); the caller
// then skips its transaction.
bool TakeRegisterMutex(int module, int tries, int waitMs);
// Only by the caller that took it.
void ReleaseRegisterMutex(int module);
