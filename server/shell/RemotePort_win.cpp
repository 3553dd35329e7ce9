// The remote link's Win32 side: PORTEX.DLL loaded and bound by name, the port opened and closed,
// the menu item 1107, and the "Remote Control" dialog.
#include <windows.h>

#include <cstdio>

#include "BindByName.h"
#include "DialogItems_win.h"
#include "Messages.h"
#include "ModalUi.h"
#include "RemotePort.h"
#include "ServerFrame.h"
#include "ShellState.h"
#include "ShellWin.h"
#include "SpectrumMemory.h"
#include "UniqueFile.h"
#include "WaitInfo.h"
#include "resource.h"

namespace {

constexpr int kFileMessageMs = 3000;
constexpr int kFieldMessageMs = 4000; // a refused field's message, as the settings dialogs show it

HWND Main()
{
    return static_cast<HWND>(gShell.MainWindow);
}

void CheckRemoteMenu(bool on)
{
    if (HMENU menu = GetMenu(Main())) CheckMenuItem(menu, IDM_REMOTE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Unbind()
{
    gRemote.library = nullptr;
    gRemote.PortexSetCom = nullptr;
    gRemote.WriteToComm = nullptr;
    gRemote.CloseCommunication = nullptr;
}

// Steps 4 to 6 of a failed open: the library freed, the message, use off.
int OpenFailed(HMODULE library, const char* text)
{
    if (library) FreeLibrary(library);
    Unbind();
    if (text) {
        if (Main()) SetForegroundWindow(Main());
        ServerBox(Main(), text, kMessageBoxTitle, MB_OK | MB_ICONHAND);
    }
    gRemote.settings.use = 0;
    CheckRemoteMenu(false);
    return 0;
}

template <typename F>
F Bound(HMODULE library, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace

int OpenRemotePort()
{
    if (gRemote.porthandle != kPortClosed) return 1;
    OFSTRUCT found = {};
    if (OpenFile(kPortexDllName, &found, OF_EXIST) == HFILE_ERROR) return OpenFailed(nullptr, "PORTEX.DLL not found");
    HMODULE library = LoadLibraryNear(kPortexDllName);
    if (library) {
        gRemote.WriteToComm = Bound<WriteToCommFn>(library, "WriteToComm");
        gRemote.CloseCommunication = Bound<CloseCommunicationFn>(library, "CloseCommunication");
        gRemote.PortexSetCom = Bound<PortexSetComFn>(library, "PortexSetCom");
    }
    if (!library || !gRemote.PortexSetCom) return OpenFailed(library, "Error loading PORTEX.DLL");
    gRemote.library = library;
    gRemote.porthandle = gRemote.PortexSetCom(&gRemote.settings);
    if (gRemote.porthandle != kPortClosed) return 1;
    return OpenFailed(library, "Com Port not available!");
}

void CloseRemotePort()
{
    if (gRemote.porthandle == kPortClosed) return;
    if (gRemote.CloseCommunication) gRemote.CloseCommunication(0);
    gRemote.porthandle = kPortClosed;
    if (gRemote.library) FreeLibrary(static_cast<HMODULE>(gRemote.library));
    Unbind();
}

bool RemotePortOpen()
{
    return gRemote.porthandle != kPortClosed && gRemote.WriteToComm;
}

void WriteToComm(const char* text)
{
    if (RemotePortOpen() && text) gRemote.WriteToComm(text);
}

void SetupRemoteLink()
{
    // The link has buffers of its own: the command slot of spectrum 0's texts is another
    // program's, which may write its line there at any moment.
    RemoteLinkDefaults(gRemote.settings, gShell.MainWindow, &gRemote.slot);
    ReadPortexInf(kPortexInfName);
    if (gRemote.settings.use) OpenRemotePort();
    CheckRemoteMenu(gRemote.settings.use != 0);
}

namespace {

void SetChecks(HWND dialog)
{
    CheckDlgButton(dialog, IDC_PORTEX_USE, gRemote.working.use ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_PORTEX_ECHOLINE, (gRemote.working.echo & kEchoLine) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_PORTEX_ECHOCHAR,
                   (gRemote.working.echo & kEchoCharacter) ? BST_CHECKED : BST_UNCHECKED);
}

constexpr int kFieldChars = 256; // as the settings dialogs read a field (DlgControls_win.h)

PortexDlgTexts ReadTexts(HWND dialog)
{
    PortexDlgTexts t;
    t.port = DialogItems::ItemText(dialog, IDC_PORTEX_PORT, kFieldChars);
    t.baud = DialogItems::ItemText(dialog, IDC_PORTEX_BAUD, kFieldChars);
    t.databits = DialogItems::ItemText(dialog, IDC_PORTEX_DATABITS, kFieldChars);
    t.stopbits = DialogItems::ItemText(dialog, IDC_PORTEX_STOPBITS, kFieldChars);
    t.parity = DialogItems::ItemText(dialog, IDC_PORTEX_PARITY, 2);
    return t;
}

// Every number field holds a text it takes; otherwise the first that does not is named with
// what it accepts and selected, and nothing of the dialog applies.
bool PortexFieldsTaken(HWND dialog)
{
    for (const FieldRule& rule : PortexFields()) {
        const std::string refusal = PortexRefusal(rule.id, DialogItems::ItemText(dialog, rule.id, kFieldChars));
        if (refusal.empty()) continue;
        ShowWaitInfo(kFieldMessageMs, refusal.c_str());
        DialogItems::SelectItem(dialog, rule.id);
        return false;
    }
    return true;
}

} // namespace

void ApplyPortexDlg(HWND dialog)
{
    CloseRemotePort();
    const UniqueFile file = OpenFile(kPortexInfWriteName, "w");
    RemoteLinkSettings& s = gRemote.settings;
    s.use = gRemote.working.use;
    s.echo = gRemote.working.echo;
    AcceptPortexTexts(ReadTexts(dialog), s);
    if (s.use) OpenRemotePort();
    if (file) {
        const std::string text = PortexInfSettingsLines(s) + PortexInfUseLine(s.use);
        std::fputs(text.c_str(), file.get());
    }
    CheckRemoteMenu(s.use != 0);
    // The settings apply all the same; the user learns that they were not kept.
    if (!file) ShowWaitInfo(kFileMessageMs, "Cannot open file portex.inf");
}

INT_PTR CALLBACK PortexDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        const RemoteLinkSettings& s = gRemote.settings;
        gRemote.working = s;
        SetChecks(dialog);
        SetDlgItemInt(dialog, IDC_PORTEX_PORT, static_cast<UINT>(s.port + 1), FALSE);
        SetDlgItemInt(dialog, IDC_PORTEX_BAUD, s.baud, FALSE);
        SetDlgItemInt(dialog, IDC_PORTEX_DATABITS, static_cast<UINT>(s.databits), FALSE);
        SetDlgItemTextA(dialog, IDC_PORTEX_STOPBITS, StopBitsText(s.stopbits));
        SetDlgItemTextA(dialog, IDC_PORTEX_PARITY, ParityText(s.parity));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PORTEX_ECHOLINE:
            gRemote.working.echo = ToggleEchoLine(gRemote.working.echo);
            SetChecks(dialog);
            return TRUE;
        case IDC_PORTEX_ECHOCHAR:
            gRemote.working.echo = ToggleEchoCharacter(gRemote.working.echo);
            SetChecks(dialog);
            return TRUE;
        case IDC_PORTEX_USE:
            gRemote.working.use = gRemote.working.use ? 0 : 1;
            SetChecks(dialog);
            return TRUE;
        case IDOK:
            if (!PortexFieldsTaken(dialog)) return TRUE;
            ApplyPortexDlg(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
