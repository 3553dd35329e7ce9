// The stop of one module, in a file of its own: the decoders' tests put their own StopModule in
// its place and still link the stop of modules together that the readout's status step calls.
#include "Hardware.h"
#include "HardwareCommon.h"

void StopModule(int module)
{
    if (ValidModule(module)) StopModulesTogether(1u << module);
}
