/*
 * Fills gRovud with functions that log each call and, in most cases, copy the record they get into
 * one static FakeRovud. A test installs the fake, runs server code, then reads the log and the
 * copies. Installing again empties both, and the reference handed out earlier still names the same
 * object.
 */
#include "FakeRovud.h"

#include "DataLib.h"
#include "Settings.h"

namespace {

FakeRovud& Fake()
{
    static FakeRovud fake;
    return fake;
}

void Record(const char* name, int index = -1)
{
    std::string line = name;
    // A negative index is left out, so a call without one is logged by its bare name.
    if (index >= 0) line += " " + std::to_string(index);
    Fake().calls.push_back(line);
}

} // namespace

FakeRovud& InstallFakeRovud()
{
    Fake() = FakeRovud{};
    gRovud = RovudApi{};
    gRovud.StoreSettingData = [](const SettingData* rec, int s) {
        Record("StoreSettingData", s);
        Fake().published[s] = *rec;
        // Samples the live range during the call, so a test can tell whether the server had
        // already updated gSetting when it published the copy.
        Fake().liveRangeAtStore[s] = gSetting[s].range;
        return 1;
    };
    gRovud.StoreStatusData = [](const StatusData* rec, int s) {
        Record("StoreStatusData", s);
        Fake().status[s] = *rec;
        return 1;
    };
    gRovud.StoreTAVSetting = [](const TAVSetting* rec, int m) {
        Record("StoreTAVSetting", m);
        // A module index outside the table is logged and answered with 1 like the others, but no
        // record is kept.
        if (m >= 0 && m < kMaxModules) Fake().tav[m] = *rec;
        return 1;
    };
    gRovud.StoreDatSetting = [](const DatSetting* rec) {
        Record("StoreDatSetting");
        Fake().dat = *rec;
        return 1;
    };
    gRovud.StoreReplaySetting = [](const ReplaySetting* rec) {
        Record("StoreReplaySetting");
        Fake().replay = *rec;
        return 1;
    };
    gRovud.SetScSetting = [](const ScSetting* rec, int m) {
        Record("SetScSetting", m);
        if (m >= 0 && m < kMaxModules) Fake().sc[m] = *rec;
        return 1;
    };
    gRovud.SetScInfo = [](const ScInfo* rec, int m) {
        Record("SetScInfo", m);
        if (m >= 0 && m < kMaxModules) Fake().scinfo[m] = *rec;
        return 1;
    };
    gRovud.StoreDefData = [](const DefData* rec) {
        Record("StoreDefData");
        Fake().def = *rec;
        Fake().defStored = true;
        return 1;
    };
    gRovud.GetDefData = [](DefData* rec) {
        Record("GetDefData");
        // Before the first StoreDefData after an install, the caller's record stays untouched and
        // the answer is 0.
        if (!Fake().defStored) return 0;
        *rec = Fake().def;
        return 1;
    };
    gRovud.StoreCDefData = [](const CDefData* rec) {
        Record("StoreCDefData");
        Fake().cdef = *rec;
        return 1;
    };
    gRovud.StoreData = [](const SpectrumViews*, int s) { Record("StoreData", s); return 1; };
    return Fake();
}

void RemoveFakeRovud()
{
    // Only the table is emptied; the calls and records stay readable until the next install.
    gRovud = RovudApi{};
}

// The match is on text: "StoreTAVSetting 1" finds module 1 but also "StoreTAVSetting 10".
std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : Fake().calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}
