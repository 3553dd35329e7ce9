// Remote control over a serial port through the serial-port library PORTEX.DLL: its settings
// record, its file "PORTEX.INF", the library and the port, and the "Remote Control" dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FieldText.h"
#include "RemoteLink.h"

// The link's state, owned by this file's functions. The settings record is handed to
// PortexSetCom by address; the library keeps reading it while the port is open.
struct RemoteLinkState {
    RemoteLinkSettings settings;
    RemoteLinkSettings working;      // the dialog's working copy
    uint32_t porthandle = kPortClosed;
    void* library = nullptr;         // HMODULE of PORTEX.DLL, null when not loaded
    PortexSetComFn PortexSetCom = nullptr;
    WriteToCommFn WriteToComm = nullptr;
    CloseCommunicationFn CloseCommunication = nullptr;
    RemoteLineSlot slot{};           // the link's own command line and reply
};
extern RemoteLinkState gRemote;

// The settings file: read as "PORTEX.INF", written as "portex.inf" by the dialog.
inline constexpr const char kPortexInfName[] = "PORTEX.INF";
inline constexpr const char kPortexInfWriteName[] = "portex.inf";

// The defaults: use 0, echo 1 (line echo), COM1, 9600 baud, 8 data bits, one stop bit, no
// parity, with the server's main window and the link's own command slot.
void RemoteLinkDefaults(RemoteLinkSettings& s, void* window, RemoteLineSlot* commandSlot);
// Applies one line of "PORTEX.INF" (keys compared case-insensitively as prefixes, first match
// wins; other lines are ignored). Values are taken as they stand: "/com9" gives port 8.
void ParsePortexLine(const char* line, RemoteLinkSettings& s);
// Reads the file into gRemote.settings: 1 when it cannot be opened (the defaults stay), else 0.
int ReadPortexInf(const char* fileName);

// The dialog's texts as it shows them, and as it reads them back at OK.
struct PortexDlgTexts {
    std::string port;
    std::string baud;
    std::string databits;
    std::string stopbits;
    std::string parity;
};
// The dialog's number fields and their limits (FieldText.h); the baud rate and the stop bits
// take only the values the link offers within them.
std::vector<FieldRule> PortexFields();
// The message refusing the text of number field `id`: the field named with what it accepts;
// "" when the field takes the text.
std::string PortexRefusal(int id, const std::string& text);
// Stop-bit text of a code ("1", "2", "1.5"), parity text of a letter ("n", "o", "e", "m", "s").
const char* StopBitsText(int32_t code);
const char* ParityText(int32_t letter);
// The echo boxes exclude each other: toggling one bit clears the other when both would be set.
int32_t ToggleEchoLine(int32_t echo);
int32_t ToggleEchoCharacter(int32_t echo);
// Takes the dialog's texts into `s`, once PortexRefusal has refused none of its number fields
// (a text refused all the same keeps the old value); a parity that is no parity letter keeps it.
void AcceptPortexTexts(const PortexDlgTexts& texts, RemoteLinkSettings& s);
// "portex.inf" in its order: every line but the last, and the last, "/use=%d".
std::string PortexInfSettingsLines(const RemoteLinkSettings& s);
std::string PortexInfUseLine(int32_t use);

// Win32 side (RemotePort_win.cpp).
// 1 when the port is open afterwards, 0 when not; a failure says
// why on the main window, switches use off and unchecks menu item 1107.
int OpenRemotePort();
// Closes the port and frees the library when the port is open; otherwise nothing.
void CloseRemotePort();
// True while the port is open and WriteToComm is bound (the reports write through it).
bool RemotePortOpen();
// Sends a text over the link when it is open; the callers end it with CR LF themselves.
void WriteToComm(const char* text);
// The start-up sequence of the remote link: defaults, "PORTEX.INF", open when on, menu item
// 1107 checked while on.
void SetupRemoteLink();
