// Settings functions and state whose own code comes with the spectrum-memory and file-name
// work; until then tests link these.
#include <cstring>
#include <string>

#include "Doubles.h"
#include "FileNames.h"
#include "SpectrumMemory.h"

SpectrumViews gViews[kMaxSpectra];
RoiNames* roinameview[kMaxSpectra];
void* roinamemap[kMaxSpectra];
uint32_t MappedRange[kMaxSpectra];
uint64_t MappedChannels[kMaxSpectra];
uint64_t SpecChannels[kMaxSpectra];
std::atomic<uint32_t> LayoutChanged;

void MakeAutoIncName(char* name, int mode, int kind, const DatSetting&, int)
{
    DoubleLog().push_back(std::string("MakeAutoIncName ") + name + " " + std::to_string(mode) + " " +
                          std::to_string(kind));
}

int RemoveModuleLetter(char* name, char letter)
{
    DoubleLog().push_back(std::string("RemoveModuleLetter ") + name + " " + letter);
    return 0;
}
