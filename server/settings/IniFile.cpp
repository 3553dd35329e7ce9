/*
 * Changes one key's value in KORV.INI: the file is read whole, its matching lines are replaced in
 * memory, and the result goes to a second file that ReplaceSettingsFile gets together with the
 * first. A failed step skips the rest and ends in the message to the user.
 */
#include "IniFile.h"

#include <cstdio>
#include <cstring>

#include "Notify.h"
#include "SettingValues.h"
#include "SettingsPlatform.h"
#include "SettingsReader.h"
#include "UniqueFile.h"

namespace {

constexpr char kIniCopyName[] = "KORV.IN1";

bool ReadFile(const char* name, std::string& text)
{
    const UniqueFile f = OpenFile(name, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) text.append(chunk, n);
    // fread also returns 0 on an error; without this test a partly read file would be written back
    // as the whole.
    return !std::ferror(f.get());
}

bool WriteFile(const char* name, const std::string& text)
{
    UniqueFile f = OpenFile(name, "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    // Buffered bytes may fail only at the close, and fclose stands first so that it runs after a
    // failed write too.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) std::remove(name);
    return ok;
}

} // namespace

std::string ReplaceKeyLines(const std::string& text, const char* key, const char* value)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // KeyMatches stops at the first byte that differs, and a NUL in the file is such a byte.
        const std::string line = text.substr(start, end - start);
        if (KeyMatches(line.c_str(), key)) {
            // For "dac=1\r\n" body falls from 7 to 5, and the two bytes from there are kept.
            size_t body = line.size();
            if (body > 0 && line[body - 1] == '\n') --body;
            if (body > 0 && line[body - 1] == '\r') --body;
            out.append(key).append(value).append(line, body, std::string::npos);
        } else {
            out.append(line);
        }
        start = end;
    }
    return out;
}

int SetIniKey(const char* key, const char* value)
{
    std::string text;
    if (ReadFile(kIniFileName, text) && WriteFile(kIniCopyName, ReplaceKeyLines(text, key, value)) &&
        ReplaceSettingsFile(kIniCopyName, kIniFileName))
        return 0;
    char message[512];
    std::snprintf(message, sizeof message, "Please edit KORV.INI and set %s%s !\n", key, value);
    ServerMessageBox(message, kMbOk);
    return 1;
}
