#include "SimFormats.h"

namespace ferrox {

FormatRow FormatFor(uint16_t code, int speed)
{
    for (const FormatRow& r : kFormatRows) {
        if (r.code != code) continue;
        if (code != 0x01) return r;
        // Format 0x1: bits 5-62 shared between time and tags by the speed code.
        FormatRow f = r;
        int tags = speed == 3 ? 8 : speed == 4 ? 7 : speed == 5 ? 6 : 5;
        f.timeBits = static_cast<uint8_t>(58 - tags);
        f.tagPos = static_cast<uint8_t>(63 - tags);
        f.tagBits = static_cast<uint8_t>(tags);
        return f;
    }
    return FormatFor((code & 1) ? 0x01 : 0x18, speed);
}

} // namespace ferrox
