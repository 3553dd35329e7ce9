// What the rest of the server calls in the server shell, one header per concern.
#pragma once

#include "CmdFiles.h"
#include "Dde.h"
#include "Interpreter.h"
#include "MainJobs.h"
#include "RemotePort.h"
#include "Reports.h"
#include "Replay.h"
#include "Scalers.h"
#include "ServerFrame.h"
#include "ServerOptions.h"
#include "ShellState.h"
#include "StatusDialog.h"
#include "TimerJobs.h"
#include "WaitInfo.h"
