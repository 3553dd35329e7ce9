/*
 * Defines the shared run state; its equal, zeroed generations mean no part is open.
 */
#include "RunControl.h"

RunControl gRun;
