/*
 * Provides the single definition of the table, which starts with nothing mapped.
 */
#include "SectionTable.h"

SectionTable gSections;
