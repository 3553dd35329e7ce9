// ROVUD.DLL as the programs load it: its exports, and records stored by one process and read
// back by another.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "ModuleExports.h"
#include "RovudBind.h"
#include "RovudTestSupport.h"

using namespace rovud_test;

namespace {

class RovudLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFreshStore();
        lib_ = LoadRovud(&api_);
        ASSERT_NE(lib_, nullptr) << "ROVUD.DLL not found beside the test";
        ASSERT_TRUE(RovudHasFunctions(api_, sizeof kRovudEntries / sizeof kRovudEntries[0]));
    }
    void TearDown() override
    {
        if (lib_) FreeLibrary(lib_);
    }

    RovudApi api_ = {};
    HMODULE lib_ = nullptr;
};

// Exactly the functions that the programs bind, by their plain names; nothing else, and no
// evaluation entry point (the server must not take this library for its evaluation library).
TEST_F(RovudLibrary, ExportsExactlyTheBoundFunctions)
{
    std::set<std::string> expected;
    for (const RovudEntry& e : kRovudEntries) expected.insert(e.name);
    DWORD functions = 0;
    EXPECT_EQ(ExportedNames(lib_, &functions), expected);
    EXPECT_EQ(functions, expected.size());
    EXPECT_EQ(GetProcAddress(lib_, "EvalBuf"), nullptr);
}

// Every record stored by one process comes back byte for byte in another, in both directions,
// and a Get returns what was stored last, whichever process stored it.
TEST_F(RovudLibrary, RecordsCrossProcessesByteForByte)
{
    ASSERT_TRUE(StoreAll(api_, 7));
    const std::string file = TempFileName("dump");
    ASSERT_EQ(RunPeer("dump " + file), 0);
    const std::string dumped = ReadWholeFile(file);
    DeleteFileA(file.c_str());
    EXPECT_TRUE(dumped == ExpectedDump(7)) << "the peer read other bytes than this process stored";

    ASSERT_EQ(RunPeer("store 8"), 0);
    std::string got;
    EXPECT_TRUE(DumpAll(api_, &got));
    EXPECT_TRUE(got == ExpectedDump(8)) << "this process read other bytes than the peer stored";
}

// Before anything was stored there is no server: the Get functions answer 0 and leave the
// caller's record as it was (a server's live record must not turn into zeros).
TEST_F(RovudLibrary, NothingStoredMeansNoServer)
{
    DefData def;
    std::memset(&def, 0x5A, sizeof def);
    EXPECT_EQ(api_.GetDefData(&def), 0);
    SettingData set;
    std::memset(&set, 0x5A, sizeof set);
    EXPECT_EQ(api_.GetSettingData(&set, 0), 0);
    for (size_t i = 0; i < sizeof def; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(&def)[i], 0x5A);
    for (size_t i = 0; i < sizeof set; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(&set)[i], 0x5A);
    EXPECT_EQ(api_.GetScInfo(nullptr, -1), 0);

    const DefData stored = {};
    EXPECT_EQ(api_.StoreDefData(&stored), 1);
    EXPECT_NE(api_.GetDefData(&def), 0);
}

// The ratemeter's module count is the module count of the definition the server stored.
TEST_F(RovudLibrary, ModuleCountComesFromTheStoredDefinition)
{
    struct Case {
        int32_t nmodules;
        int count;
    };
    for (const Case& c : {Case{3, 3}, Case{1, 1}, Case{4, 4}, Case{9, 4}, Case{-2, 0}}) {
        CDefData cdef = {};
        cdef.nmodules = c.nmodules;
        ASSERT_EQ(api_.StoreCDefData(&cdef), 1);
        EXPECT_EQ(api_.GetScInfo(nullptr, -1), c.count) << c.nmodules;
    }
}

// An index out of range is refused with 0 and changes neither the store nor the caller's record.
TEST_F(RovudLibrary, OutOfRangeIndexesTouchNothing)
{
    ASSERT_TRUE(StoreAll(api_, 1));
    alignas(8) unsigned char rec[1024];
    alignas(8) unsigned char other[1024];
    FillPattern(other, sizeof other, 99);
    auto untouched = [&rec] {
        for (unsigned char b : rec)
            if (b != 0xC3) return false;
        return true;
    };
    struct Case {
        const char* what;
        int (*call)(const RovudApi&, void*, int);
        int index;
    };
    const Case cases[] = {
        {"GetSettingData", [](const RovudApi& a, void* r, int i) { return a.GetSettingData(static_cast<SettingData*>(r), i); }, 64},
        {"GetExtSettingData", [](const RovudApi& a, void* r, int i) { return a.GetExtSettingData(static_cast<SettingData*>(r), i); }, -1},
        {"GetTAVSetting", [](const RovudApi& a, void* r, int i) { return a.GetTAVSetting(static_cast<TAVSetting*>(r), i); }, 6},
        {"GetStatusData", [](const RovudApi& a, void* r, int i) { return a.GetStatusData(static_cast<StatusData*>(r), i); }, INT_MIN},
        {"GetMStatusData", [](const RovudApi& a, void* r, int i) { return a.GetMStatusData(static_cast<MStatusData*>(r), i); }, 6},
        {"GetQD4Setting", [](const RovudApi& a, void* r, int i) { return a.GetQD4Setting(r, i); }, -1},
        {"GetScSetting", [](const RovudApi& a, void* r, int i) { return a.GetScSetting(static_cast<ScSetting*>(r), i); }, 4},
        {"GetScInfo", [](const RovudApi& a, void* r, int i) { return a.GetScInfo(static_cast<ScInfo*>(r), i); }, -2},
    };
    for (const Case& c : cases) {
        std::memset(rec, 0xC3, sizeof rec);
        EXPECT_EQ(c.call(api_, rec, c.index), 0) << c.what;
        EXPECT_TRUE(untouched()) << c.what;
    }
    EXPECT_EQ(api_.StoreSettingData(reinterpret_cast<SettingData*>(other), 64), 0);
    EXPECT_EQ(api_.StoreExtSettingData(reinterpret_cast<SettingData*>(other), -1), 0);
    EXPECT_EQ(api_.StoreTAVSetting(reinterpret_cast<TAVSetting*>(other), 6), 0);
    EXPECT_EQ(api_.StoreStatusData(reinterpret_cast<StatusData*>(other), INT_MAX), 0);
    EXPECT_EQ(api_.SetScSetting(reinterpret_cast<ScSetting*>(other), 4), 0);
    EXPECT_EQ(api_.SetScInfo(reinterpret_cast<ScInfo*>(other), -1), 0);
    EXPECT_EQ(api_.StoreData(reinterpret_cast<SpectrumViews*>(other), 64), 0);
    std::string got;
    EXPECT_TRUE(DumpAll(api_, &got));
    EXPECT_TRUE(got == ExpectedDump(1)) << "a refused store changed a slot";
}

// The module status is a record of its own, not a spectrum's; the client form of CDefData keeps
// its tail under the server's record; the QD4 record is all zeros; the views are kept as plain
// numbers (an address that no process could follow is accepted).
TEST_F(RovudLibrary, ModuleRecordsAndViews)
{
    ASSERT_TRUE(StoreAll(api_, 3));
    StatusData spectrum{};
    MStatusData module{};
    ASSERT_EQ(api_.GetStatusData(&spectrum, 2), 1);
    EXPECT_EQ(api_.GetMStatusData(&module, 2), 1);
    EXPECT_NE(std::memcmp(&spectrum, &module, sizeof module), 0);

    CDefDataClient client{};
    client.def.nmodules = 3;
    client.furtherspectra[2] = 7;
    client.inputcount[3] = 5;
    ASSERT_EQ(api_.StoreCDefDataClient(&client), 1);
    CDefData server{};
    server.nmodules = 2;
    ASSERT_EQ(api_.StoreCDefData(&server), 1);
    CDefDataClient got{};
    ASSERT_EQ(api_.GetCDefData(&got), 1);
    EXPECT_EQ(got.def.nmodules, 2);
    EXPECT_EQ(got.furtherspectra[2], 7);
    EXPECT_EQ(got.inputcount[3], 5);

    unsigned char qd4[120];
    std::memset(qd4, 0x77, sizeof qd4);
    EXPECT_EQ(api_.GetQD4Setting(qd4, 5), 1);
    for (int i = 0; i < 112; ++i) ASSERT_EQ(qd4[i], 0) << i;
    for (int i = 112; i < 120; ++i) ASSERT_EQ(qd4[i], 0x77) << "written past the record";

    SpectrumViews views = {};
    views.countsview = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(0x10));
    views.valuemap = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEAD0000));
    EXPECT_EQ(api_.StoreData(&views, 63), 1);
}

} // namespace
