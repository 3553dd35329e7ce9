// The owner of a C stream: the file is closed when its owner goes. Where the result of the close
// matters (the data must have reached the disk), std::fclose(file.release()) says it.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

inline UniqueFile OpenFile(const char* name, const char* mode)
{
    return UniqueFile(std::fopen(name, mode));
}
