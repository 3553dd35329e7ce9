// Option files, the device INI and the comment labels.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "DisplaySeam.h"
#include "OptionKeys.h"
#include "Options.h"
#include "TextLines.h"

namespace {

void TakeStartDirectory()
{
    std::error_code error;
    const std::string dir = std::filesystem::current_path(error).string();
    // If the directory can't be read, an empty text is stored.
    CopyBounded(gOptions.startDir, sizeof gOptions.startDir, error ? "" : dir.c_str());
}

bool ParseLine(const char* line, void*)
{
    ParseOptionLine(line);
    return true;
}

constexpr const char* kDefaultCommentLabels[kCommentLabels] = {
    "Starttime:", "Titel:", "Sample:", "Place:", "Ref. Date:", "Amount:", "Unit:",
    "Geometry:", "Detektor:", "Remarks:", "(more):", "(more):", "(more):"};

// Ties a line prefix to the option it sets, so a further integer key needs only another table row.
struct DeviceIniKey {
    const char* key;
    int32_t ClientOptions::*field;
};
constexpr DeviceIniKey kDeviceIniKeys[] = {
    {"adcnum=", &ClientOptions::adcnum},
    {"systems=", &ClientOptions::systems},
    {"replver=", &ClientOptions::replver},
};

bool ParseDeviceIniLine(const char* line, void*)
{
    for (const DeviceIniKey& k : kDeviceIniKeys)
        if (PrefixMatches(line, k.key)) ReadInt(line + std::strlen(k.key), &(gOptions.*k.field));
    return true;
}

// The writer: one line per key in the reading order, "/maxiter=" first and "/device=" never.
bool WriteKey(std::FILE* f, const OptionKey& k)
{
    switch (k.kind) {
    case OptionKind::Int:
        return std::fprintf(f, "%s%d\n", k.key, *k.field(gOptions)) > 0;
    case OptionKind::Hex:
        // The cast prints a negative value as its 32-bit pattern: -1 is written as ffffffff.
        return std::fprintf(f, "%s%x\n", k.key, static_cast<uint32_t>(*k.field(gOptions))) > 0;
    case OptionKind::LogFile:
        return std::fprintf(f, "%s%s\n", k.key, gOptions.logfile) > 0;
    case OptionKind::FKey:
        return std::fprintf(f, "%s%s\n", k.key, gOptions.fkeys[k.value]) > 0;
    case OptionKind::ToolCmds:
        return std::fprintf(f, "%s%d\n", k.key, gOptions.userToolCount) > 0;
    case OptionKind::UserTool:
        // Writes one line per tool, its index and then its value. With no tools nothing is
        // written, which still counts as success.
        for (int i = 0; i < gOptions.userToolCount && i < kMaxUserTools; ++i)
            if (std::fprintf(f, "%s%d %d\n", k.key, i, gOptions.userTools[i]) <= 0) return false;
        return true;
    case OptionKind::Device:
        // Success, so that the skipped key doesn't make the whole save fail.
        return true;
    }
    return true;
}

} // namespace

int LoadOptionFile(const char* path)
{
    // Comes before the file is opened, so the start directory is set even without an option file.
    // The return value is 0 in that case too.
    TakeStartDirectory();
    if (TextFile file{path, "rb"}) ForEachFileLine(file.get(), ParseLine, nullptr);
    // The update timer runs with the period just read.
    SeamInstallUpdateTimer();
    return 0;
}

bool SaveOptionFile(const char* path)
{
    TextFile file{path, "w+t"};
    if (!file) {
        char text[1200];
        std::snprintf(text, sizeof text, "Cannot open file %s for saving!", path);
        SeamMessageBox(text, BoxType::Ok);
        return false;
    }
    // The key table must keep its "/maxiter=" entry, since the pointer found here is dereferenced
    // for the first line.
    const OptionKey* maxiter = nullptr;
    for (int i = 0; i < kOptionKeyCount; ++i)
        if (std::strcmp(kOptionKeys[i].key, "/maxiter=") == 0) maxiter = &kOptionKeys[i];
    bool ok = WriteKey(file.get(), *maxiter);
    // WriteKey stands before `&& ok`, so the remaining keys are still written after one has
    // failed.
    for (int i = 0; i < kOptionKeyCount; ++i)
        if (&kOptionKeys[i] != maxiter) ok = WriteKey(file.get(), kOptionKeys[i]) && ok;
    // Close runs first whatever `ok` holds, and its failure also makes the save fail.
    return file.Close() && ok;
}

void ReadDeviceIni()
{
    const DeviceFamilyRow& row = CurrentFamily();
    // The family's values go in first and stay for each key that the INI file lacks.
    gOptions.adcnum = row.adcnum;
    gOptions.systems = row.systems;
    gOptions.replver = row.replver;
    if (TextFile file{row.deviceIni, "rb"}) ForEachFileLine(file.get(), ParseDeviceIniLine, nullptr);
}

void LoadCommentLabels(const char* path)
{
    // Defaults first: a file with two lines replaces "Starttime:" and "Titel:", and the labels
    // from "Sample:" on keep their defaults.
    for (int i = 0; i < kCommentLabels; ++i)
        CopyBounded(gOptions.commentLabels[i], kCommentLabelBytes, kDefaultCommentLabels[i]);
    TextFile file{path, "rb"};
    if (!file) return;
    // Must be as long as a label, because the whole buffer is copied over it. Reading into it
    // first keeps a failed read from touching the default.
    char line[kCommentLabelBytes];
    for (int i = 0; i < kCommentLabels; ++i) {
        if (ReadFileLine(file.get(), line, sizeof line)) return;
        std::memcpy(gOptions.commentLabels[i], line, sizeof line);
    }
}
