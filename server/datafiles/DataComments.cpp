// Where a spectrum's data came from: the short name of the last loaded data file and the history
// of the files added and subtracted since, kept in comment lines 9 to 11.
#include <algorithm>
#include <cstring>
#include <string>

#include "DataFiles.h"
#include "FileNames.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SpectrumMemory.h"

char CommentHistory[256];
char DataShortName[256];

namespace {

constexpr size_t kHistoryStart = 200;   // characters taken of the history or the short name
constexpr size_t kSettingsPart = 50;    // characters of the added or subtracted file's name
constexpr size_t kHistoryRoom = 173;    // the history is cut to this less the file's name
constexpr size_t kHistoryChars = 177;
constexpr size_t kLinePiece = 59;       // characters of the history per comment line
constexpr size_t kShortNameChars = 19;
constexpr int kCmline9 = 9;
constexpr int kCmlin10 = 10;

size_t Length(const char* text, size_t most)
{
    return strnlen(text, most);
}

void PutPiece(char* line, size_t size, const std::string& text, size_t from)
{
    CopyText(line, size, text.substr(from, kLinePiece).c_str());
}

} // namespace

void SplitComment(int s, int sign)
{
    std::string t(CommentHistory[0] ? CommentHistory : DataShortName);
    if (t.size() > kHistoryStart) t.resize(kHistoryStart);
    const size_t nameLength = Length(SettingsShortName, kSettingsPart);
    if (t.size() >= kHistoryRoom - nameLength) {
        t.resize(kHistoryRoom - nameLength);
        t += "...";
    }
    t += sign >= 1 ? "+" : "-";
    t.append(SettingsShortName, nameLength);
    if (t.size() > kHistoryChars) t.resize(kHistoryChars);

    if (IsSpectrum(s)) {
        if (SpectrumTexts* texts = SpecTexts(s)) {
            PutPiece(texts->cmline[kCmline9], sizeof texts->cmline[kCmline9], t, 0);
            if (t.size() >= kLinePiece) PutPiece(texts->cmline[kCmlin10], sizeof texts->cmline[kCmlin10], t, kLinePiece);
            if (t.size() >= 2 * kLinePiece + 1) PutPiece(texts->cmlin11, sizeof texts->cmlin11, t, 2 * kLinePiece);
        }
    }
    CopyText(CommentHistory, sizeof CommentHistory, t.c_str());
}

void MakeDataShortName(int s)
{
    std::string name;
    if (s == -1) {
        name.assign(gDat.lumname, Length(gDat.lumname, sizeof gDat.lumname));
    } else if (IsSpectrum(s) && SpecTexts(s)) {
        const SpectrumTexts* texts = SpecTexts(s);
        name.assign(texts->datfile, Length(texts->datfile, sizeof texts->datfile));
    }
    name = FilePart(name.c_str());
    if (s != -1 && name.size() > kShortNameChars) name.resize(kShortNameChars);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    CopyText(DataShortName, sizeof DataShortName, name.c_str());
}
