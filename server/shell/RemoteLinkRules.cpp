// The remote link's state and settings: defaults, the lines of "PORTEX.INF" read and written,
// and the acceptance rules of the "Remote Control" dialog. Standard C++.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "RemotePort.h"
#include "resource.h"
#include "UniqueFile.h"

RemoteLinkState gRemote;

namespace {

// Letter case is ignored. A line shorter than the key fails at its own terminator, so nothing
// beyond it is read.
bool StartsWithNoCase(const char* line, const char* key)
{
    for (; *key; ++line, ++key) {
        if (std::tolower(static_cast<unsigned char>(*line)) != std::tolower(static_cast<unsigned char>(*key)))
            return false;
    }
    return true;
}

// The character after a key as the file gives it, "0" or "1" subtracted.
int32_t CharAfter(const char* line, size_t key, char zero)
{
    // Just one character counts, and its range is not checked: "/com2" gives '2' - '1' = 1, the
    // port counted from 0.
    return static_cast<int32_t>(static_cast<unsigned char>(line[key])) - zero;
}

// The lowest and highest rates match the limits in PortexFields, so a change at either end has to
// be made in both places.
constexpr uint32_t kAcceptedBauds[] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};

} // namespace

void RemoteLinkDefaults(RemoteLinkSettings& s, void* window, RemoteLineSlot* commandSlot)
{
    // Reset as a whole first, so that a field not named below keeps nothing from earlier use.
    s = RemoteLinkSettings{};
    s.use = 0;
    s.echo = kEchoLine;
    s.port = 0;
    s.baud = 9600;
    s.databits = 8;
    s.stopbits = 1;
    s.parity = 'n';
    s.window = window;
    s.commandslot = commandSlot;
}

// Changes one setting at most. An unknown line, or a number sscanf cannot read, leaves `s` as it
// was, so the default or an earlier line's value stands.
void ParsePortexLine(const char* line, RemoteLinkSettings& s)
{
    // In this order: "/sbits=1.5" must be tried before "/sbits=".
    if (StartsWithNoCase(line, "/use=")) {
        s.use = CharAfter(line, 5, '0');
    } else if (StartsWithNoCase(line, "/echo=")) {
        s.echo = CharAfter(line, 6, '0');
    } else if (StartsWithNoCase(line, "/com")) {
        s.port = CharAfter(line, 4, '1');
    } else if (StartsWithNoCase(line, "/baud=")) {
        unsigned baud;
        if (std::sscanf(line + 6, "%u", &baud) == 1) s.baud = baud;
    } else if (StartsWithNoCase(line, "/par=")) {
        s.parity = static_cast<unsigned char>(line[5]);
    } else if (StartsWithNoCase(line, "/dbits=")) {
        int bits;
        if (std::sscanf(line + 7, "%d", &bits) == 1) s.databits = bits;
    } else if (StartsWithNoCase(line, "/sbits=1.5")) {
        // 3 is the stored code for 1.5 stop bits. The "%d" of the next branch would stop at the
        // point and store 1.
        s.stopbits = 3;
    } else if (StartsWithNoCase(line, "/sbits=")) {
        int code;
        if (std::sscanf(line + 7, "%d", &code) == 1) s.stopbits = code;
    }
}

// Returns 1 when the file cannot be opened, with the settings untouched, and otherwise 0, whatever
// the lines held. When a key is repeated, the later readable line wins.
int ReadPortexInf(const char* fileName)
{
    const UniqueFile file = OpenFile(fileName, "r");
    if (!file) return 1;
    char line[256];
    bool lineStart = true;
    while (std::fgets(line, sizeof line, file.get())) {
        // The rest of an over-long line is no line of its own.
        if (lineStart) ParsePortexLine(line, gRemote.settings);
        // No newline means that the buffer filled up first: a line of 300 characters comes as 255,
        // which are parsed, and then the rest, which is skipped.
        lineStart = std::strchr(line, '\n') != nullptr;
    }
    return 0;
}

// The inverse of the codes ParsePortexLine stores; a code other than 2 or 3 is given as "1".
const char* StopBitsText(int32_t code)
{
    if (code == 2) return "2";
    if (code == 3) return "1.5";
    return "1";
}

// Both cases are listed because ParsePortexLine stores the file's letter as it stands; an unknown
// one is given as "n".
const char* ParityText(int32_t letter)
{
    switch (letter) {
    case 'o': case 'O': return "o";
    case 'e': case 'E': return "e";
    case 'm': case 'M': return "m";
    case 's': case 'S': return "s";
    default: return "n";
    }
}

// The two echo modes exclude each other: switching line echo on clears character echo, while
// switching it off leaves the character bit alone.
int32_t ToggleEchoLine(int32_t echo)
{
    echo ^= kEchoLine;
    if ((echo & kEchoLine) && (echo & kEchoCharacter)) echo &= ~kEchoCharacter;
    return echo;
}

int32_t ToggleEchoCharacter(int32_t echo)
{
    echo ^= kEchoCharacter;
    if ((echo & kEchoLine) && (echo & kEchoCharacter)) echo &= ~kEchoLine;
    return echo;
}

// The port is given as the user counts it, from 1, one more than the stored value. For baud and
// stop bits these are outer limits, which OfferedValues narrows further.
std::vector<FieldRule> PortexFields()
{
    return {
        {IDC_PORTEX_PORT, "COM Port", FieldKind::Whole, 1, 4, nullptr, nullptr},
        {IDC_PORTEX_BAUD, "Baud", FieldKind::Whole, 300, 256000, nullptr, nullptr},
        {IDC_PORTEX_DATABITS, "Databits", FieldKind::Whole, 7, 8, nullptr, nullptr},
        {IDC_PORTEX_STOPBITS, "Stopbits", FieldKind::Number, 1, 2, nullptr, nullptr},
    };
}

namespace {

// The values a field of PortexFields takes within its limits: all of them, or a list.
std::vector<double> OfferedValues(int id)
{
    if (id == IDC_PORTEX_BAUD) return std::vector<double>(std::begin(kAcceptedBauds), std::end(kAcceptedBauds));
    if (id == IDC_PORTEX_STOPBITS) return {1, 1.5, 2};
    return {};
}

// The number of field `id` when the field takes the text.
bool ReadPortexNumber(int id, const std::string& text, double& value)
{
    const std::vector<FieldRule> fields = PortexFields();
    const FieldRule* rule = FieldRuleOf(fields, id);
    double v = 0;
    if (!rule || !ReadFieldNumber(*rule, text, v)) return false;
    const std::vector<double> offered = OfferedValues(id);
    // An empty list means that the limits alone decide. A baud of 9601 lies within 300 to 256000
    // but is refused here. Comparing doubles exactly works because whole rates and 1.5 have exact
    // binary forms.
    if (!offered.empty() && std::find(offered.begin(), offered.end(), v) == offered.end()) return false;
    value = v;
    return true;
}

} // namespace

// An empty result means that the text is accepted, or that no rule has this id. It asks
// ReadPortexNumber, as AcceptPortexTexts does, so the message and the acceptance cannot disagree.
std::string PortexRefusal(int id, const std::string& text)
{
    double value = 0;
    if (ReadPortexNumber(id, text, value)) return "";
    const std::vector<FieldRule> fields = PortexFields();
    const FieldRule* rule = FieldRuleOf(fields, id);
    if (!rule) return "";
    const std::vector<double> offered = OfferedValues(id);
    if (offered.empty() || !ReadFieldNumber(*rule, text, value)) return FieldRefusal(*rule, text);
    // Within the limits, but not a value the link offers: the values named.
    std::string values;
    for (double v : offered) values += (values.empty() ? "" : ", ") + field_text::LimitText(v);
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    return std::string(rule->name) + ": \"" + shown + "\" is not one of " + values +
           ". Please correct it; nothing was changed.";
}

// Each field is taken on its own: a text that is refused leaves its setting as it was and does not
// hold back the others.
void AcceptPortexTexts(const PortexDlgTexts& texts, RemoteLinkSettings& s)
{
    double v = 0;
    if (ReadPortexNumber(IDC_PORTEX_PORT, texts.port, v)) s.port = static_cast<int32_t>(v) - 1;
    if (ReadPortexNumber(IDC_PORTEX_BAUD, texts.baud, v)) s.baud = static_cast<uint32_t>(v);
    if (ReadPortexNumber(IDC_PORTEX_DATABITS, texts.databits, v)) s.databits = static_cast<int32_t>(v);
    // Back to the stored codes: 2 stays 2, 1.5 becomes 3, and the one value left, 1, stays 1.
    if (ReadPortexNumber(IDC_PORTEX_STOPBITS, texts.stopbits, v)) s.stopbits = v == 2 ? 2 : v == 1.5 ? 3 : 1;
    if (!texts.parity.empty()) {
        const int letter = std::tolower(static_cast<unsigned char>(texts.parity[0]));
        // strchr also finds the terminator of "noems", so a zero character would match without the
        // second test.
        if (std::strchr("noems", letter) && letter != 0) s.parity = letter;
    }
}

// Written in the forms ParsePortexLine reads: a stored port of 1 becomes "/com2", which is read
// back as 1. The "/use=" line is not among them and comes from PortexInfUseLine.
std::string PortexInfSettingsLines(const RemoteLinkSettings& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "/echo=%d\n/com%d\n/baud=%u\n/dbits=%d\n/sbits=%s\n/par=%c\n", s.echo,
                  s.port + 1, s.baud, s.databits, StopBitsText(s.stopbits), static_cast<char>(s.parity));
    return text;
}

std::string PortexInfUseLine(int32_t use)
{
    return "/use=" + std::to_string(use) + "\n";
}
