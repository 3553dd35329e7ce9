#include "Smoothing.h"

#include <algorithm>
#include <vector>

#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint32_t kMaxWindow = 21;

} // namespace

int SmoothSpectrum(int s, uint32_t points)
{
    // A negative setting arrives as a large unsigned value and gives the widest window.
    const uint32_t w = std::max<uint32_t>(std::min(points, kMaxWindow), 1);
    const uint64_t h = w / 2;
    uint32_t* counts = IsSpectrum(s) ? SpecCounts(s) : nullptr;
    // Only the first cycle is smoothed, and never past the mapped section.
    const uint64_t range = counts ? std::min<uint64_t>(gSetting[s].range, gSections.MappedChannels[s]) : 0;
    if (counts && range >= w) {
        // The ring holds the unsmoothed counts of channels i - h .. i - h + w - 1.
        std::vector<uint32_t> ring(counts, counts + w);
        for (uint64_t i = h; i + h + 1 < range; ++i) {
            uint64_t sum = 0; // 21 counts of 32 bits overflow 32 bits
            for (uint32_t c : ring) sum += c;
            counts[i] = static_cast<uint32_t>(sum / w);
            ring[(i - h) % w] = counts[i - h + w];
        }
    }
    PostStatusToAll(StatusChanged, 0);
    return 0;
}
