/*
 * Peels known options off the front of a command line and hands back the remainder. Each
 * blank-separated token is matched against a prefix table, and the row's function checks the text
 * after the prefix and stores it. The first token that matches no prefix ends the scan.
 */
#include "ServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A whole non-negative decimal number that fits an int32_t.
bool ParseMs(const std::string& text, int32_t& value)
{
    // Ten characters hold 2147483647 and keep strtoll far from overflow; 9999999999 gets through
    // here and fails the INT32_MAX test below.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

struct OptionRow {
    const char* prefix;
    bool (*apply)(const std::string& value, ServerOptions& options);
};

bool ApplyExitAfter(const std::string& value, ServerOptions& options)
{
    return ParseMs(value, options.exitAfterMs);
}

bool ApplyRunFile(const std::string& value, ServerOptions& options)
{
    // A name as long as the buffer is refused, since the terminator needs a byte too.
    if (value.empty() || value.size() >= sizeof options.runFile) return false;
    std::memcpy(options.runFile, value.c_str(), value.size() + 1);
    return true;
}

constexpr OptionRow kOptions[] = {
    {"/exitafter=", ApplyExitAfter},
    {"/run=", ApplyRunFile},
};

const OptionRow* FindOption(const std::string& token)
{
    for (const OptionRow& row : kOptions)
        if (token.compare(0, std::strlen(row.prefix), row.prefix) == 0) return &row;
    return nullptr;
}

} // namespace


std::string TakeServerOptions(const char* commandLine, ServerOptions& options, std::vector<std::string>& refused)
{
    const std::string line = commandLine ? commandLine : "";
    size_t pos = 0;
    bool took = false;
    for (;;) {
        size_t start = pos;
        while (start < line.size() && line[start] == ' ') ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ') ++end;
        const std::string token = line.substr(start, end - start);
        const OptionRow* row = token.empty() ? nullptr : FindOption(token);
        if (!row) break;
        // A refused option is still consumed, so it never becomes part of the file name.
        if (!row->apply(token.substr(std::strlen(row->prefix)), options)) refused.push_back(token);
        took = true;
        pos = end;
    }
    if (!took) return line;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // "/exitafter=500 my file.set" leaves "my file.set", inner blanks kept.
    return line.substr(pos);
}
