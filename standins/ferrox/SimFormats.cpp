/*
 * Searches the format table linearly for a code's row.
 */
#include "SimFormats.h"

namespace ferrox {

FormatRow FormatFor(uint16_t code, int speed)
{
    for (const FormatRow& r : kFormatRows) {
        if (r.code != code) continue;
        return code == 0x01 ? SplitFormat1(r, speed) : r;
    }
    // Both codes have rows, so this recurses only once.
    return FormatFor((code & 1) ? 0x01 : 0x18, speed);
}

} // namespace ferrox
