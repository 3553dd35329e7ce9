// The display decodes a KORV server's spectrum references as the server's own DecodeSpecRef
// does, for every reference and base count.
#include <gtest/gtest.h>

#include "DeviceFamily.h"
#include "PlotMath.h"
#include "Settings.h"
#include "SpectrumRefs.h"

namespace {

TEST(ServerRefsTest, EveryReferenceDecodesAsTheServerDecodesIt)
{
    for (int32_t base : {1, 4, 8, 16, 32, 64}) {
        gDef.nbase = base;
        const SpectrumRefContext context{FamilyKorv, base, base, 0};
        for (uint32_t ref = 0; ref <= 0xFFFF; ++ref) {
            const uint16_t r = static_cast<uint16_t>(ref);
            ASSERT_EQ(DecodeSpectrumRef(r, context), DecodeSpecRef(r)) << std::hex << ref << " base " << base;
        }
    }
    // The rule of the other families reads a derived source of this server as another spectrum.
    gDef.nbase = 8;
    const SpectrumRefContext nubis{FamilyNubis, 8, 8, 0};
    EXPECT_EQ(DecodeSpecRef(0x0003), 11);
    EXPECT_EQ(DecodeSpectrumRef(0x0003, nubis), 3);
}

} // namespace
