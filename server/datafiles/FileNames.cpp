// Names of data, LUM and list files: run numbers, system and module letters, extensions.
// A name is a path; its run number, letters and extension live in its file part only, so a
// folder whose name holds a '.' is never taken for an extension.
#include "FileNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "DataLib.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"

int32_t RunNumber;
uint32_t LumIncDone;
uint32_t NameIsSettingsFile;
char SettingsShortName[256];
char SavedLumName[256];
uint32_t LumRestorePending;

namespace {

constexpr size_t kInsertNameBytes = 1024;
constexpr size_t kShortNameChars = 250;
constexpr int kMaxRunDigits = 6;

size_t FilePartStart(const std::string& name)
{
    const size_t p = name.find_last_of("\\/:");
    return p == std::string::npos ? 0 : p + 1;
}

// The last '.' of the file part, or npos.
size_t LastDot(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot < FilePartStart(name) ? std::string::npos : dot;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        const char a = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text + 32) : *text;
        if (a != *prefix) return false;
    }
    return true;
}

// A base shorter than four characters gets "000" first; then up to six digits are taken off
// its end as the run number, and a seventh digit before them is dropped uncounted.
int TakeRunNumber(std::string& base)
{
    if (base.size() < 4) base += "000";
    int number = 0;
    int scale = 1;
    int taken = 0;
    while (taken < kMaxRunDigits && !base.empty() && IsDigit(base.back())) {
        number += (base.back() - '0') * scale;
        scale *= 10;
        base.pop_back();
        ++taken;
    }
    if (taken == kMaxRunDigits && !base.empty() && IsDigit(base.back())) base.pop_back();
    return number;
}

// At least three digits; as many as the number needs up to seven.
std::string RunDigits(int number)
{
    const char* fmt = number < 1000 ? "%03d" : number < 10000 ? "%04d" : number < 100000 ? "%05d"
                                             : number < 1000000 ? "%06d" : "%07d";
    char digits[16];
    std::snprintf(digits, sizeof digits, fmt, number);
    return digits;
}

const char* Extension(int kind, const DatSetting& setting)
{
    if (kind == 1) return "lum";
    if (setting.sephead == 0) return "qd";
    switch (setting.fmt) {
    case 0: return "asc";
    case 1: return "dat";
    case 2: return "csv";
    case 3: return "ASC";
    default: return "";
    }
}

void CopyOut(char* to, size_t size, const std::string& from)
{
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

void MakeAutoIncName(char* name, int mode, int kind, const DatSetting& setting, int size)
{
    if (!name || size <= 10) return;
    const size_t limit = static_cast<size_t>(size);
    const size_t length = strnlen(name, limit);
    if (length > limit - 10) {
        SendFrameCommand(FrameBeforeMessage);
        ShowWaitInfo(3000, "Please use a shorter filename!");
        return;
    }
    std::string result(name, length);
    const size_t dot = LastDot(result);
    if (dot != std::string::npos) {
        if (StartsWithNoCase(result.c_str() + dot, ".ctl") || StartsWithNoCase(result.c_str() + dot, ".set")) {
            NameIsSettingsFile = 1;
            return;
        }
        result.resize(dot);
    }
    std::string numbered = result;
    result += '.';

    RunNumber = TakeRunNumber(numbered);
    if (mode == 1) {
        if (kind == 0) {
            ++RunNumber;
        } else if (!LumIncDone) {
            ++RunNumber;
            if (setting.autoinc) LumIncDone = 1;
        }
    }
    numbered += RunDigits(RunNumber) + ".";
    if (mode != -1 && setting.autoinc) result = numbered;
    // Keep room for the extension.
    if (result.size() > limit - 4) {
        result.resize(limit - 4);
        result.back() = '.';
    }
    result += Extension(kind, setting);
    CopyOut(name, limit, result);

    if (kind == 1) {
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, 0);
        PublishDatSetting();
    }
}

int InsertSystemLetter(char* name, const char* letter)
{
    std::string result(name, strnlen(name, kInsertNameBytes));
    const size_t dot = LastDot(result);
    if (dot != std::string::npos) result.resize(dot);
    const std::string base = result;
    const int number = TakeRunNumber(result);
    // The run number stays in the name: the printed form with auto-increment on, the digits as
    // they were typed with it off, so that the files of different runs never share one name.
    const std::string typed = base.size() > result.size() ? base.substr(result.size()) : std::string();
    result += letter;
    result += gDat.autoinc ? RunDigits(number) : typed;
    CopyOut(name, kInsertNameBytes, result);
    return number;
}

int RemoveModuleLetter(char* name, char letter)
{
    const std::string text(name);
    const size_t dot = LastDot(text);
    if (dot == std::string::npos) return 0;
    // From the '.' backwards, down to the second character of the file part.
    const size_t first = FilePartStart(text) + 1;
    for (size_t i = dot; i-- > first;) {
        if (name[i] == letter) {
            std::memmove(name + i, name + i + 1, text.size() - i);
            return 1;
        }
    }
    return 0;
}

const char* FilePart(const char* name)
{
    return name + FilePartStart(name);
}

void CutExtension(char* name)
{
    const size_t dot = LastDot(name);
    if (dot != std::string::npos) name[dot] = '\0';
}

void SetSettingsShortName(const char* name)
{
    // Windows takes '/' as a folder separator too: the same rule as every other short name.
    const char* part = FilePart(name);
    const size_t n = std::min(std::strlen(part), kShortNameChars);
    std::memcpy(SettingsShortName, part, n);
    SettingsShortName[n] = '\0';
}

void RestoreLumFileName()
{
    CopyOut(gDat.lumname, sizeof gDat.lumname, std::string(SavedLumName, strnlen(SavedLumName, sizeof SavedLumName)));
    LumRestorePending = 0;
    // The load published the control file's name: the clients read the LUM name from here.
    PublishDatSetting();
}
