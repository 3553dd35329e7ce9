/*
 * Provides the one definition behind the header's extern array.
 */
#include "StatusRecords.h"

StatusData gStatus[kMaxSpectra];
