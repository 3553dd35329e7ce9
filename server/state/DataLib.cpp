#include "DataLib.h"

RovudApi gRovud;
