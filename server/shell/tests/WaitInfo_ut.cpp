// Self-closing messages, pauses and delays, and the math-error hook, in process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "Doubles.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"

namespace {

using Press = InfoWatcher::Press;

// GetTickCount64 moves in steps of roughly 10 to 16 ms, so the bounds in the tests leave slack for
// it.
ULONGLONG Elapsed(ULONGLONG start)
{
    return GetTickCount64() - start;
}

// Runs `f` from this thread's message loop after `ms` milliseconds (a thread timer).
std::function<void()> gLater;
// Holds one pending callback: a second call before the first has fired would overwrite it. The
// callback sits in a global because a TIMERPROC can't carry captures. It runs only while this
// thread dispatches messages, which here happens inside ShowWaitInfo.
void Later(int ms, std::function<void()> f)
{
    gLater = std::move(f);
    SetTimer(nullptr, 0, static_cast<UINT>(ms), [](HWND, UINT, UINT_PTR id, DWORD) {
        // A Windows timer repeats until killed. It must go before the callback runs, since the
        // callback may enter a message loop of its own and would be called again from there.
        KillTimer(nullptr, id);
        auto f = std::move(gLater);
        f();
    });
}

class WaitInfoTest : public MainWindowTest {};

} // namespace

TEST_F(WaitInfoTest, ShowsTheTextAndClosesByItselfOnTheSecondTick)
{
    // Has to exist before the message is shown, since it records what is sent to a window of the
    // frame's class.
    PeerWindow frame(kFrameClass);
    InfoWatcher watcher(GetCurrentProcessId());
    const ULONGLONG start = GetTickCount64();
    ShowWaitInfo(800, "Measurement is running! Please stop first!");
    const ULONGLONG took = Elapsed(start);
    EXPECT_GE(took, 700u);
    EXPECT_LT(took, 1500u);
    EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{"Measurement is running! Please stop first!"}));
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
    // The display frame is told before the message.
    EXPECT_TRUE(frame.WaitFor("WM_COMMAND 1090 0", 1000));
    EXPECT_EQ(gShell.WaitInfoTimer, 0u);
    EXPECT_EQ(gShell.WaitInfoDialog, nullptr);
}

// The messages would stand for 20 s, so returning within 3 s proves that the button closed them
// and not their timer.
TEST_F(WaitInfoTest, OkClosesAtOnceAndEndAlsoSetsTheCancelFlag)
{
    const struct {
        Press press;
        int cancel;
    } cases[] = {{Press::Ok, 0}, {Press::End, 1}};
    for (const auto& c : cases) {
        // Cleared for each case, so that a flag left by an earlier press can't decide the result.
        gShell.WaitInfoCancel = 0;
        InfoWatcher watcher(GetCurrentProcessId(), c.press);
        const ULONGLONG start = GetTickCount64();
        ShowWaitInfo(20000, "press me");
        EXPECT_LT(Elapsed(start), 3000u);
        EXPECT_EQ(gShell.WaitInfoCancel, c.cancel);
    }
}

TEST_F(WaitInfoTest, TheTemplateHasItsCaptionTextAndButtons)
{
    Later(100, [] {
        HWND dialog = static_cast<HWND>(gShell.WaitInfoDialog);
        char text[64];
        GetWindowTextA(dialog, text, sizeof text);
        EXPECT_STREQ(text, "KORV - Info");
        GetDlgItemTextA(dialog, IDOK, text, sizeof text);
        EXPECT_STREQ(text, "OK");
        GetDlgItemTextA(dialog, IDCANCEL, text, sizeof text);
        EXPECT_STREQ(text, "End");
        GetDlgItemTextA(dialog, 166, text, sizeof text);
        EXPECT_STREQ(text, "template");
        // Closes the dialog as a press of OK would; without it the test would sit through the full
        // 20 s.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ShowWaitInfo(20000, "template");
}

// The second ShowWaitInfo runs nested in the first one's message loop. Shown at 1000 ms with its
// own 3000 ms, the newer text would last until about 4000 ms; the upper bound of 3700 ms rules
// that out.
TEST_F(WaitInfoTest, ANewerMessageReplacesTheOlderOneAndKeepsItsTimer)
{
    InfoWatcher watcher(GetCurrentProcessId());
    HWND older = nullptr;
    Later(1000, [&] {
        older = static_cast<HWND>(gShell.WaitInfoDialog);
        ShowWaitInfo(3000, "newer");
    });
    const ULONGLONG start = GetTickCount64();
    ShowWaitInfo(3000, "older");
    // The newer message closes at the older one's second tick (3000 ms), not 3000 ms after it
    // appeared.
    const ULONGLONG took = Elapsed(start);
    EXPECT_GE(took, 2800u);
    EXPECT_LT(took, 3700u);
    EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{"older", "newer"}));
    EXPECT_NE(older, nullptr);
}

TEST_F(WaitInfoTest, SlotMessagesAndPlainMessagesNeverGiveWayToEachOther)
{
    bool bothShown = false;
    Later(200, [&] {
        // The check needs a timer of its own, because ShowWaitInfoSlot returns only after its
        // message has closed. The plain message stands from 0 to about 3000 ms and the slot
        // message from 200 to about 1000 ms, so the check at about 400 ms falls within both.
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            Log(IsWindowVisible(static_cast<HWND>(gShell.WaitInfoDialog)) &&
                        IsWindowVisible(static_cast<HWND>(gShell.WaitInfoSlotDialog))
                    ? "both"
                    : "one");
        });
        ShowWaitInfoSlot(800, "slot", 1);
        bothShown = LogIndex("both") >= 0;
    });
    ShowWaitInfo(3000, "plain");
    EXPECT_TRUE(bothShown);
    EXPECT_EQ(gShell.WaitInfoSlotTimer[1], 0u);
}

TEST_F(WaitInfoTest, APauseShowsNothingAndLetsPostedCommandsAndTimersRun)
{
    InfoWatcher watcher(GetCurrentProcessId());
    bool job = false, timer = false;
    PostMainJob([&] { job = true; });
    Later(100, [&] { timer = true; });
    const ULONGLONG start = GetTickCount64();
    // A null text makes a pause without a dialog; the job and the timer can run only if the pause
    // dispatches messages.
    ShowWaitInfo(600, nullptr);
    EXPECT_GE(Elapsed(start), 500u);
    EXPECT_TRUE(job);
    EXPECT_TRUE(timer);
    EXPECT_TRUE(watcher.Texts().empty());
}

TEST_F(WaitInfoTest, DelaysUpTo200MsSpinAndLongerOnesPause)
{
    for (int ms : {200, 201}) {
        bool ran = false;
        PostMainJob([&] { ran = true; });
        const ULONGLONG start = GetTickCount64();
        DelayMs(ms);
        // One clock step of tolerance: 200 ms may measure as 184.
        EXPECT_GE(Elapsed(start), static_cast<ULONGLONG>(ms) - 16);
        EXPECT_EQ(ran, ms > 200) << ms;
        // Runs the job that the spinning delay left queued. It refers to `ran`, which ends with
        // this pass of the loop, so it must not stay pending.
        Pump(0);
    }
}

TEST_F(WaitInfoTest, ShortNegativeAndOverlongMessages)
{
    InfoWatcher watcher(GetCurrentProcessId());
    for (int ms : {1, 0, -5}) {
        const ULONGLONG start = GetTickCount64();
        ShowWaitInfo(ms, "short");
        EXPECT_LT(Elapsed(start), 1000u) << ms;
    }
    const std::string longText(2000, 'x');
    ShowWaitInfo(100, longText.c_str());
    // The 2000 characters are cut to 1023, and the shown text is cut alike.
    EXPECT_EQ(std::strlen(gShell.WaitInfoText), 1023u);
    EXPECT_TRUE(watcher.WaitForText(std::string(1023, 'x'), 1000));
}

TEST_F(WaitInfoTest, AWorkerThreadHandsItsTextOverAndNeverWaitsOnADialog)
{
    InfoWatcher watcher(GetCurrentProcessId());
    ULONGLONG textCall = 0, pauseCall = 0;
    std::thread worker([&] {
        ULONGLONG start = GetTickCount64();
        ShowWaitInfo(500, "from a readout thread");
        textCall = Elapsed(start);
        start = GetTickCount64();
        ShowWaitInfoSlot(300, nullptr, 2);
        pauseCall = Elapsed(start);
    });
    // This thread dispatches nothing while it joins, so a worker that waited on a dialog here
    // would hang the test.
    worker.join();
    // Handing over a text returns at once in spite of its 500 ms, while a pause without text does
    // hold the worker for its time.
    EXPECT_LT(textCall, 100u);
    EXPECT_GE(pauseCall, 280u);
    EXPECT_TRUE(watcher.Texts().empty());
    // The user-interface thread shows it from its message loop.
    ShowWaitInfo(1500, nullptr);
    EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{"from a readout thread"}));
}

TEST_F(WaitInfoTest, AMathErrorShowsItsBoxOnTheUserInterfaceThread)
{
    InstallMathErrorHook();
    // Volatile keeps the compiler from folding the logarithm into a constant, which would leave
    // the hook uncalled.
    volatile double minusOne = -1.0;
    const double r = std::log(minusOne);
    EXPECT_TRUE(std::isnan(r));
    ASSERT_EQ(boxes.size(), 1u);
    // A prefix comparison: rfind from position 0 gives 0 only if the text starts this way. The
    // printed return value is left open.
    EXPECT_EQ(boxes[0].rfind("math err type=1, name=log\n arg1=-1.000000, retval=", 0), 0u) << boxes[0];
}

TEST_F(WaitInfoTest, MathErrorsOnAWorkerAreCountedAndShownOnceWithoutABox)
{
    InstallMathErrorHook();
    InfoWatcher watcher(GetCurrentProcessId());
    // The counter may already hold errors from earlier tests, so only its increase is compared.
    const uint32_t before = gShell.MathErrorsOnWorkers;
    std::thread worker([] {
        volatile double x = -1.0;
        volatile double r;
        for (int i = 0; i < 100; ++i) r = std::sqrt(x);
        (void)r;
    });
    worker.join();
    EXPECT_EQ(gShell.MathErrorsOnWorkers - before, 100u);
    // Lets the message loop run so that the worker's text can appear: 100 errors, but a single
    // message.
    ShowWaitInfo(1500, nullptr);
    EXPECT_TRUE(boxes.empty());
    const auto texts = watcher.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("math err type=1, name=sqrt", 0), 0u) << texts[0];
}
