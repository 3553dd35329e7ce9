// An evaluation library for the tests: EvalBuf writes what it was given into the first words of
// the block.
#include <cstdint>

extern "C" int EvalBuf(int32_t module, int32_t width, int32_t timePatch, void* block, int32_t words)
{
    int32_t* w = static_cast<int32_t*>(block);
    if (words >= 3) {
        w[0] = module;
        w[1] = width;
        w[2] = timePatch;
    }
    return 0;
}
