// A data file that another program holds open without sharing cannot be read: the load says
// so, not that the file is not there, and changes nothing.
#include "DataFileFixture.h"

#include <share.h>

#include "Notify.h"

namespace {

class HeldOpenTest : public DataFileTest {};

TEST_F(HeldOpenTest, AFileAnotherProgramHoldsOpenIsNotNotFound)
{
    gDat.autoinc = 0;
    gIni.nomessages = 1;
    CopyText(gDat.lumname, sizeof gDat.lumname, Path("held.lum").c_str());
    SaveSpectrumData(0, 1, 0);
    // Held as another program holds it: opened with no sharing.
    FILE* held = _fsopen(Path("held.lum").c_str(), "rb", _SH_DENYRW);
    ASSERT_NE(held, nullptr);
    const LoadState before;
    DoubleLog().clear();
    EXPECT_FALSE(LoadSpectrumData(0, 0, 0, 1));
    std::fclose(held);
    EXPECT_TRUE(Logged("ServerMessageBox File " + Path("held.lum") +
                       " cannot be opened: another program may hold it open! 0"))
        << (DoubleLog().empty() ? "" : DoubleLog().back());
    EXPECT_EQ(before.Differences(LoadState{}), std::vector<std::string>{});
    // Released, it loads.
    EXPECT_TRUE(LoadSpectrumData(0, 0, 0, 1));
}

} // namespace
