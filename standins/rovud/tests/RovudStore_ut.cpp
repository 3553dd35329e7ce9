// The store of the ROVUD.DLL stand-in without Windows: bounds of every slot and the argument
// ranges of the client requests.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "RovudStore.h"

using namespace rovud;

namespace {

std::unique_ptr<Store> NewStore()
{
    auto s = std::make_unique<Store>();
    std::memset(s.get(), 0, sizeof *s);
    return s;
}

constexpr Slot kSlots[] = {Slot::Setting, Slot::Tav, Slot::Dat, Slot::Replay, Slot::Def,
                           Slot::CDef, Slot::Status, Slot::Sc, Slot::ScInfo, Slot::Views,
                           Slot::MStatus};

// Indexes outside a kind's slots, null records and unknown kinds change no byte of the store
// and none of the caller's record.
TEST(RovudStore, RefusedCallsTouchNothing)
{
    auto store = NewStore();
    alignas(8) unsigned char rec[1024];
    std::memset(rec, 0x3C, sizeof rec);
    for (Slot s : kSlots)
        for (int i = 0; i < SlotCount(s); ++i) ASSERT_TRUE(Put(*store, s, i, rec));
    auto before = NewStore();
    std::memcpy(before.get(), store.get(), sizeof *store);

    unsigned char out[1024];
    for (Slot s : kSlots) {
        for (int bad : {-1, SlotCount(s), INT_MIN, INT_MAX}) {
            EXPECT_FALSE(Put(*store, s, bad, rec)) << static_cast<int>(s) << " " << bad;
            std::memset(out, 0xA5, sizeof out);
            EXPECT_FALSE(Get(*store, s, bad, out));
            for (unsigned char b : out) ASSERT_EQ(b, 0xA5);
            Forget(*store, s, bad);
        }
        EXPECT_FALSE(Put(*store, s, 0, nullptr));
        EXPECT_FALSE(Get(*store, s, 0, nullptr));
    }
    EXPECT_FALSE(Put(*store, Slot::Count, 0, rec));
    EXPECT_FALSE(Get(*store, Slot::Count, 0, out));
    EXPECT_EQ(std::memcmp(before.get(), store.get(), sizeof *store), 0);
}

// A slot reads back only once stored, and Forget makes it absent again; the definition slot
// of the display program is longer than the server's record and its tail stays zero.
TEST(RovudStore, SlotsReadBackOnceStored)
{
    auto store = NewStore();
    unsigned char rec[1024];
    std::memset(rec, 0xA5, sizeof rec);
    EXPECT_FALSE(Get(*store, Slot::Status, 5, rec));
    EXPECT_EQ(rec[0], 0xA5);

    unsigned char cdef[sizeof(CDefData)];
    for (size_t i = 0; i < sizeof cdef; ++i) cdef[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(Put(*store, Slot::CDef, 0, cdef));
    ASSERT_TRUE(Get(*store, Slot::CDef, 0, rec));
    EXPECT_EQ(std::memcmp(rec, cdef, sizeof cdef), 0);
    for (size_t i = sizeof cdef; i < kCDefDataClientBytes; ++i) ASSERT_EQ(rec[i], 0) << i;
    EXPECT_EQ(rec[kCDefDataClientBytes], 0xA5) << "written past the slot";

    // The client form of another family's server fills the tail; the server's record that
    // follows keeps it.
    unsigned char client[kCDefDataClientBytes];
    std::memset(client, 0x5A, sizeof client);
    ASSERT_TRUE(PutClientForm(*store, Slot::CDef, 0, client));
    ASSERT_TRUE(Put(*store, Slot::CDef, 0, cdef));
    ASSERT_TRUE(Get(*store, Slot::CDef, 0, rec));
    EXPECT_EQ(std::memcmp(rec, cdef, sizeof cdef), 0);
    for (size_t i = sizeof cdef; i < kCDefDataClientBytes; ++i) ASSERT_EQ(rec[i], 0x5A) << i;
    EXPECT_FALSE(PutClientForm(*store, Slot::CDef, 1, client));

    Forget(*store, Slot::CDef, 0);
    EXPECT_FALSE(IsStored(*store, Slot::CDef, 0));
    EXPECT_EQ(ModuleCount(*store), 0);
}

// Arguments outside the ranges the server takes produce no command.
TEST(RovudStore, RequestsOutOfRangeProduceNoCommand)
{
    struct Case {
        Request r;
        int a;
        int b;
    };
    const Case refused[] = {
        {Request::Start, 4, 0},        {Request::Halt, -1, 0},         {Request::Continue, INT_MAX, 0},
        {Request::Erase, INT_MIN, 0},  {Request::NewSetting, 64, 0},   {Request::LoadData, 0, 0x10000},
        {Request::AddData, -1, 0},     {Request::SaveData, 0, -1},     {Request::HardwareDlg, 5, 0},
        {Request::LedBlink, 4, 0},     {static_cast<Request>(200), 0, 0},
    };
    for (const Case& c : refused) {
        ServerCommand cmd{7, 7};
        EXPECT_FALSE(CommandFor(c.r, c.a, c.b, &cmd)) << static_cast<int>(c.r) << " " << c.a << " " << c.b;
        EXPECT_EQ(cmd.id, 7u);
    }
    ServerCommand cmd{};
    EXPECT_TRUE(CommandFor(Request::SaveData, 63, 0xFFFF, &cmd));
    EXPECT_EQ(cmd.lParam, 0xFFFF003Fu);
}

} // namespace
