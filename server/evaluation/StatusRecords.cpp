/*
 * Defines the global array of status records, kMaxSpectra long, in static storage.
 */
#include "Evaluation.h"

StatusData gStatus[kMaxSpectra];
