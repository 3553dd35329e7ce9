// The DDE server's table of conversations, its item and name rules and the "DATA" text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dde.h"

namespace {

// Checks the DDE server's bookkeeping and text rules by direct calls, with no real windows or
// messages. Conversations and deferred acknowledgements live in tables shared by the whole
// process, so the fixture resets them before and after each test that uses it. The name and "DATA"
// text checks need no such reset and run as plain tests. Window values are made-up numbers that
// serve only as keys.
class DdeTableTest : public ::testing::Test {
protected:
    void SetUp() override { DdeResetTables(); }
    void TearDown() override { DdeResetTables(); }
    // Distinct window values.
    static void* W(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + n)); }
};

} // namespace

TEST_F(DdeTableTest, TenConversationsInTheOrderOfTheirCreation)
{
    EXPECT_FALSE(DdeAnyConversation());
    EXPECT_EQ(DdeNextConversation(nullptr), nullptr);
    for (int i = 0; i < kMaxDdeConversations; ++i) EXPECT_EQ(DdeAddConversation(W(i), W(100 + i)), 1);
    EXPECT_EQ(DdeAddConversation(W(10), W(110)), 0); // full
    DdeRemoveConversation(W(3));
    // Removing W(3) left a free place, so this 0 comes from the duplicate first window, even
    // though the client differs.
    EXPECT_EQ(DdeAddConversation(W(0), W(110)), 0);  // already in it
    EXPECT_EQ(DdeAddConversation(W(10), W(110)), 1);

    std::vector<void*> order;
    for (void* s = DdeNextConversation(nullptr); s; s = DdeNextConversation(s)) order.push_back(s);
    EXPECT_EQ(order, (std::vector<void*>{W(0), W(1), W(2), W(4), W(5), W(6), W(7), W(8), W(9), W(10)}));
    // Removal closes the gap: W(4) moves from index 4 to 3, and W(10) joins at the end.
    EXPECT_EQ(DdeFindConversation(W(4)), 3);
    EXPECT_EQ(DdeFindConversation(W(3)), -1);
    EXPECT_EQ(DdeGetClient(W(4)), W(104));
    EXPECT_EQ(DdeGetClient(W(3)), nullptr);
    EXPECT_EQ(DdeNextConversation(W(3)), nullptr);

    EXPECT_FALSE(DdeIsTerminating(W(5)));
    DdeSetTerminating(W(5));
    EXPECT_TRUE(DdeIsTerminating(W(5)));
    EXPECT_FALSE(DdeIsTerminating(W(6)));
    DdeRemoveConversation(W(42)); // not in the table: nothing changes
    // Walks the saved copy, because asking for the successor of a removed window gives null and
    // would end the walk early.
    for (void* s : order) DdeRemoveConversation(s);
    EXPECT_FALSE(DdeAnyConversation());
}

TEST_F(DdeTableTest, DeferralsAreBounded)
{
    for (int i = 0; i < kMaxDeferredAcks; ++i) EXPECT_TRUE(DdeDeferAck(W(0), W(1), static_cast<uintptr_t>(i + 1)));
    EXPECT_FALSE(DdeDeferAck(W(0), W(1), 99));
    EXPECT_EQ(DdeDeferredCount(), kMaxDeferredAcks);
}

TEST(DdeNames, ItemsServicesAndTopicsInAnyCase)
{
    const struct {
        const char* name;
        int item;
    } items[] = {{"DATA", 1}, {"data", 1}, {"Range", 2}, {"item3", 3}, {"DATA2", 0}, {"DAT", 0}, {"", 0}, {"ITEM", 0}};
    // The whole name must match, so both "DAT" and "DATA2" give 0, the value for no item.
    for (const auto& c : items) EXPECT_EQ(DdeItemNumber(c.name), c.item) << c.name;
    EXPECT_TRUE(DdeServiceMatches("korv"));
    EXPECT_TRUE(DdeServiceMatches("KoRv"));
    EXPECT_FALSE(DdeServiceMatches("KORV-"));
    EXPECT_FALSE(DdeServiceMatches(""));
    EXPECT_TRUE(DdeTopicMatches("korv-"));
    EXPECT_FALSE(DdeTopicMatches("KORV"));
    EXPECT_FALSE(DdeTopicMatches("KORV-X"));
}

TEST(DdeData, OneLinePerChannelOfTheRangeThatTheSectionHolds)
{
    // The largest 32-bit count would print as -1 if formatted as signed.
    const uint32_t counts[] = {0, 7, 4294967295u, 10};
    EXPECT_EQ(DdeDataLines(4, 4, counts), 4u);
    EXPECT_EQ(DdeDataLines(8, 4, counts), 4u);   // the section is smaller than the range
    EXPECT_EQ(DdeDataLines(2, 4, counts), 2u);
    EXPECT_EQ(DdeDataLines(0, 4, counts), 0u);   // range 0
    EXPECT_EQ(DdeDataLines(4, 0, counts), 0u);   // unmapped
    EXPECT_EQ(DdeDataLines(4, 4, nullptr), 0u);  // no counts view

    std::string text(DdeDataTextBytes(4), '#');
    const size_t n = BuildDdeDataText(counts, 4, text.data());
    // Comparing n + 1 characters includes the terminating zero, which n leaves out: 3 + 3 + 12 + 4
    // = 22.
    EXPECT_EQ(text.substr(0, n + 1), std::string("0\r\n7\r\n4294967295\r\n10\r\n", n + 1));
    EXPECT_EQ(n, 22u);
    std::string empty(DdeDataTextBytes(0), '#');
    EXPECT_EQ(BuildDdeDataText(counts, 0, empty.data()), 0u);
    EXPECT_EQ(empty[0], '\0');

    // Every line of the longest form fits the size reserved for it.
    const uint32_t widest[] = {4294967295u, 4294967295u};
    std::string full(DdeDataTextBytes(2), '#');
    // Ten digits plus CR LF take 12 bytes, so two lines and the terminator fill exactly 25.
    EXPECT_EQ(BuildDdeDataText(widest, 2, full.data()) + 1, full.size());
}
