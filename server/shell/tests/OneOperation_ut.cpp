// One operation at a time, in process on the real main window: every command of the window's
// table against every kind of message loop that an operation opens (a question, a self-closing
// message, a pause; a refusal's message lets what waits run, Operations_ut). A command posted
// while the loop runs is dispatched by it: one that changes the run, the spectra, their layout
// or the data settings waits in the queue until the operation has ended; the few that change
// none of these are not held, nor is the end of a module's readout, a run event.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "MainCommands_win.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "Notify.h"
#include "Operations.h"
#include "ShellState.h"
#include "WaitInfo.h"

namespace {

// The commands that change nothing a run depends on: the status shown and published, the
// window's size, the dialogs refreshed, the output pattern, the shaped-ROI notices of the display
// program, the exit request (its WM_CLOSE is an operation), the About and remote-link dialogs and
// the start of the display program.
bool HeldBack(uint32_t id)
{
    static const std::set<uint32_t> kFree = {CmdGetStatus,  CmdRefreshDialogs, CmdFitStatusDialog, CmdLedBlink,
                                             CmdLedBlink + 1, CmdLedBlink + 2, CmdLedBlink + 3,    CmdProiCreated,
                                             CmdProiCreated + 1, CmdSaveProis, CmdExit,            CmdAbout,
                                             CmdRemoteDlg,  CmdDisplayProgram};
    return kFree.count(id) == 0;
}

// What was queued while the loop ran, looked at inside the loop and then dropped: the test runs
// none of the real commands.
size_t gQueuedInside;
void LookAtTheQueue()
{
    gQueuedInside = QueuedOperations();
    DropQueuedOperations();
}

INT_PTR PumpThenAnswer(const ModalUiRequest*, void*)
{
    // A real box's message loop, as long as it takes the user to answer.
    const ULONGLONG end = GetTickCount64() + 30;
    MSG msg;
    while (GetTickCount64() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(1);
    }
    LookAtTheQueue();
    return IDNO;
}

class OneOperationTest : public MainWindowTest {};

TEST_F(OneOperationTest, EveryOperationOfTheTableWaitsForTheEndOfTheLoopItArrivesIn)
{
    SetModalUiHook(PumpThenAnswer, nullptr);
    // Each loop inside an operation; the command was posted just before it opened.
    const struct {
        const char* name;
        std::function<void()> open;
    } loops[] = {
        {"a question", [] { ServerMessageBox("Overwrite existing File Q1.lum?", kMbYesNo); }},
        {"a self-closing message", [] {
             ShowWaitInfo(60, "Spectrum 17 switched off");
             LookAtTheQueue();
         }},
        {"a pause of an operation", [] {
             ShowWaitInfo(60, nullptr);
             LookAtTheQueue();
         }},
        {"a question inside a question", [] {
             OperationScope outer;
             ServerMessageBox("Sweep Preset reached! \nNew measurement without clear?", kMbYesNo);
         }},
    };
    size_t count = 0;
    const ServerCommandRow* rows = ServerCommandRows(count);
    ASSERT_GT(count, 30u);
    for (const auto& loop : loops) {
        for (size_t r = 0; r < count; ++r) {
            for (uint32_t id = rows[r].first; id <= rows[r].last; ++id) {
                SCOPED_TRACE(testing::Message() << loop.name << ", command " << id);
                gQueuedInside = 99;
                RunOrQueueOperation([&] {
                    // A free command would run inside: the test posts only the operations, and
                    // checks that the table calls the free ones so.
                    if (HeldBack(id)) PostMessageA(window, WM_COMMAND, id, 0);
                    loop.open();
                });
                const bool runEvent = rows[r].kind == CommandKind::RunEvent;
                EXPECT_EQ(gQueuedInside, HeldBack(id) && !runEvent ? 1u : 0u);
                EXPECT_EQ(rows[r].kind != CommandKind::Free, HeldBack(id));
                EXPECT_EQ(runEvent, id >= CmdFinishModuleD && id <= CmdFinishModuleC);
                EXPECT_FALSE(OperationGateClosed());
            }
        }
    }
}

// What arrives while the gate is open runs at once; what a pause of an operation (a control
// file's "delay") lets in runs inside it; outside any operation a message lets nothing in.
TEST_F(OneOperationTest, ThePauseOfAFileLetsCommandsInAndAMessageOutsideAnyOperationDoesNot)
{
    RunOrQueueOperation([&] {
        OperationPause delay;
        PostMessageA(window, WM_COMMAND, CmdErase1, 0);
        ShowWaitInfo(300, nullptr);
        EXPECT_EQ(QueuedOperations(), 0u) << "the erase ran inside the pause";
    });
    PostMessageA(window, WM_COMMAND, CmdErase1, 0);
    ShowWaitInfo(60, "Now waiting for trigger");
    EXPECT_EQ(QueuedOperations(), 0u) << "run when the message closed";
}

} // namespace
