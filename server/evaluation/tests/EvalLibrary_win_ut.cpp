// DLL spectra with a real evaluation library under Wine: EVALTEST.DLL (tests/evallib) loaded
// from the program's folder by the name in comment line 8, its init function called with line
// 5, its evaluation function per slot and its exit function at the release; a name with a
// folder is never loaded.
#include <windows.h>

#include <string>
#include <vector>

#include "EvalPlan.h"
#include "Evaluation.h"
#include "RoiFixture.h"
#include "RunControl.h"

namespace {

class EvalLibraryTest : public RoiTest {
protected:
    void SetUp() override
    {
        RoiTest::SetUp();
        gIni.devices = 1;
        gRun.PlanInputMask[0] = 0xFF;
        for (int s = 0; s < kBases; ++s) Use(s, 1, 4096);
        Use(8, KindDll, 1024);
        // The x source sits in the low half of param, y in the high half, and z in the high half
        // of bitshift.
        gSetting[8].param = 0x8000u | 0x8001u << 16;
        gSetting[8].bitshift = 0x8002u << 16;
        gDef.nused = 9;
        Line(4, "EvalInit");
        Line(5, "7");
        Line(6, "EvalExit");
        Line(7, "EvalSum");
    }
    void Line(int line, const char* text)
    {
        char* field = spectra_[8].texts->cmline[line];
        // The whole field is cleared first so that a shorter text leaves no tail of the previous
        // case's, and the copy stops one short to keep a terminator.
        std::memset(field, 0, sizeof spectra_[8].texts->cmline[line]);
        std::strncpy(field, text, sizeof spectra_[8].texts->cmline[line] - 1);
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (auto& notice : Notices()) texts.push_back(notice.second);
        Notices().clear();
        return texts;
    }
};

TEST_F(EvalLibraryTest, InitEvaluationAndExitOfTheLibrary)
{
    Line(8, "EVALTEST.DLL");
    BuildEvalPlan();
    ASSERT_EQ(CurrentEvalPlan().DllCount, 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(GetModuleHandleA("EVALTEST.DLL"), nullptr);
    EvalValue[0][0] = 100;
    EvalValue[0][1] = 200;
    EvalValue[0][2] = 300;
    EvaluateEvent(7, 0);
    // The sum is 607, and 607 >> 2 gives channel 151.
    EXPECT_EQ(spectra_[8].counts[(100 + 200 + 300 + 7) >> 2], 1u);
    // Removed first, so that the "1" read below can only come from this release. If the variable
    // stays unset, exits remains empty and the comparison fails.
    SetEnvironmentVariableA("EVALTEST_EXITS", nullptr);
    FreeEvalDlls();
    char exits[16] = "";
    GetEnvironmentVariableA("EVALTEST_EXITS", exits, sizeof exits);
    EXPECT_STREQ(exits, "1");
    EXPECT_EQ(GetModuleHandleA("EVALTEST.DLL"), nullptr) << "released";
}

TEST_F(EvalLibraryTest, FailuresFallBackOrLeaveTheSpectrumOut)
{
    struct Case {
        const char* library;
        const char* init;
        std::vector<std::string> messages;
    } cases[] = {
        {"NOSUCH.DLL", "7", {"Cannot load DLL NOSUCH.DLL, use ROVUD.DLL", "Cannot load EvalSum DLL Function"}},
        {".\\EVALTEST.DLL", "7", {"Cannot load DLL .\\EVALTEST.DLL, use ROVUD.DLL", "Cannot load EvalSum DLL Function"}},
        {"EVALTEST.DLL", "fail", {"fail DLL Function returned -3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        Line(8, c.library);
        Line(5, c.init);
        BuildEvalPlan();
        EXPECT_EQ(CurrentEvalPlan().DllCount, 0);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(GetModuleHandleA("EVALTEST.DLL"), nullptr);
    }
}

} // namespace
