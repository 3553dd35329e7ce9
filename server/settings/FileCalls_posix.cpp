// The POSIX names of the file-position and time calls (the host build).
#include "FileCalls.h"

#include <sys/types.h>

int64_t FileTell(FILE* file)
{
    return ftello(file);
}

bool FileSeek(FILE* file, int64_t pos)
{
    return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool ToLocalTime(int64_t seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, out) != nullptr;
}

bool ToUtcTime(int64_t seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, out) != nullptr;
}
