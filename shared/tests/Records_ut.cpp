#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Rovud.h"

// The server binds exactly these functions; a row missing from or added to the first 21 rows
// would make the server start with an unbound pointer or refuse a complete library.
TEST(RovudTable, ServerRowsAreTheServersFunctions)
{
    const std::set<std::string> server = {
        "StoreSettingData", "GetSettingData", "StoreExtSettingData", "GetExtSettingData",
        "StoreTAVSetting", "GetTAVSetting", "StoreDatSetting", "GetDatSetting",
        "StoreReplaySetting", "GetReplaySetting", "StoreDefData", "GetDefData",
        "StoreCDefData", "StoreStatusData", "StoreData", "GetSVal", "SetScSetting",
        "SetScInfo", "GetScInfo", "ClientExec", "DestroyClient"};
    std::set<std::string> first;
    for (int i = 0; i < kServerRovudFunctions; ++i) first.insert(kRovudEntries[i].name);
    EXPECT_EQ(first, server);
}

TEST(RovudTable, NamesAndSlotsAreUnique)
{
    std::set<std::string> names;
    std::set<size_t> offsets;
    for (const RovudEntry& e : kRovudEntries) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(offsets.insert(e.offset).second) << e.name;
        EXPECT_EQ(e.offset % sizeof(void*), 0u);
        EXPECT_LT(e.offset, sizeof(RovudApi));
    }
}
