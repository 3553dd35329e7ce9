/*
 * Defines the function table, null from static initialization, so ProiLoaded() starts false.
 */
#include "ProiLib.h"

ProiLibApi gProi;
