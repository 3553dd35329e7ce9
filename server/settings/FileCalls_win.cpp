// The Windows runtime's names of the file-position and time calls.
#include "FileCalls.h"

int64_t FileTell(FILE* file)
{
    return _ftelli64(file);
}

bool FileSeek(FILE* file, int64_t pos)
{
    return _fseeki64(file, pos, SEEK_SET) == 0;
}

bool ToLocalTime(int64_t seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_s(out, &t) == 0;
}

bool ToUtcTime(int64_t seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_s(out, &t) == 0;
}
