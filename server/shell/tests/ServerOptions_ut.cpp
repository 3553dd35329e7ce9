/*
 * Feeds a table of command lines to TakeServerOptions and checks the rest it returns, the two
 * option values it sets and the list of options it refuses.
 */
#include <gtest/gtest.h>

#include "ServerOptions.h"

TEST(ServerOptions, OptionsAreTakenOffTheFrontAndTheRestIsTheSettingsFileName)
{
    const struct {
        std::string line;
        // -1 means no time was accepted, which keeps it apart from a real "/exitafter=0".
        int exitAfter;
        // Leading blanks stay when no option is taken, but go with the options otherwise: "
        // /exitafter=20   my run.set" leaves "my run.set".
        const char* rest;
        std::string runFile;
        // A refused option is listed whole and still leaves the line: "/exitafter=abc run" returns
        // "run".
        std::vector<std::string> refused;
    } cases[] = {
        {"", -1, "", "", {}},
        {"run7A.set", -1, "run7A.set", "", {}},
        {" run7A.set", -1, " run7A.set", "", {}},                       // no option: as it stands
        {"/exitafter=1500", 1500, "", "", {}},
        {"/exitafter=0 run7A.set", 0, "run7A.set", "", {}},
        {"  /exitafter=20   my run.set", 20, "my run.set", "", {}},
        {"/exitafter=1 /exitafter=2 x", 2, "x", "", {}},
        {"run.set /exitafter=5", -1, "run.set /exitafter=5", "", {}},   // only at the front
        {"/exitafterx=5", -1, "/exitafterx=5", "", {}},
        {"/exitafter=abc run", -1, "run", "", {"/exitafter=abc"}},
        {"/exitafter=", -1, "", "", {"/exitafter="}},
        {"/exitafter=-5 r", -1, "r", "", {"/exitafter=-5"}},
        {"/exitafter=99999999999", -1, "", "", {"/exitafter=99999999999"}},
        {"/exitafter=12ms", -1, "", "", {"/exitafter=12ms"}},
        {"/run=go.ctl", -1, "", "go.ctl", {}},
        {"/exitafter=9 /run=C:\\m\\go.ctl run.set", 9, "run.set", "C:\\m\\go.ctl", {}},
        {"/run=", -1, "", "", {"/run="}},
        {"/run=" + std::string(260, 'x'), -1, "", "", {"/run=" + std::string(260, 'x')}},
        {"/run=" + std::string(259, 'x'), -1, "", std::string(259, 'x'), {}},
    };
    for (const auto& c : cases) {
        // Fresh for each line, so an expected -1 or empty run file is the default and no leftover
        // from the case before.
        ServerOptions options;
        std::vector<std::string> refused;
        EXPECT_EQ(TakeServerOptions(c.line.c_str(), options, refused), c.rest) << c.line;
        EXPECT_EQ(options.runFile, c.runFile) << c.line;
        EXPECT_EQ(options.exitAfterMs, c.exitAfter) << c.line;
        EXPECT_EQ(refused, c.refused) << c.line;
    }
}
