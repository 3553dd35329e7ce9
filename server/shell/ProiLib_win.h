// Filling the server's binding of "KORVROI.DLL" from the library's bound functions.
#pragma once

#include "ProiBind.h"

// Every function of the library as bound at start-up (null while it is not loaded), for the
// callers that need more than ProiLibApi.
extern ProiApi gProiApi;

// Takes the functions the server calls from `api`; a function the library lacks stays null.
void UseProiLibrary(const ProiApi& api);
// Forgets the library's functions (before it is freed).
void ForgetProiLibrary();
