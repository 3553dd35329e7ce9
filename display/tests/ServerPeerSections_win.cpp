// The server peer's side of the section seam (server/state/SectionSeam.h): the server's own
// Win32 side, compiled here under another name for its section creation, and a creation that
// renames the section to the family's device before it.
#include "ServerPeerSections.h"

#include <cstdio>
#include <cstring>

#include "../../server/state/SectionSeam.h"

// The server's functions; only the creation is renamed, so that the peer's version below is the
// one the server's section code calls.
#define CreateNamedSection ServerCreateNamedSection
#include "../../server/spectra/SectionSeam_win.cpp"
#undef CreateNamedSection

namespace {
char gDevice[16] = "KORV";
constexpr char kServerDevice[] = "KORV";
} // namespace

void SetSectionDevice(const char* device)
{
    std::snprintf(gDevice, sizeof gDevice, "%s", device);
}

void* CreateNamedSection(const char* name, uint64_t bytes)
{
    const size_t prefix = sizeof kServerDevice - 1;
    if (std::strncmp(name, kServerDevice, prefix) != 0 || name[prefix] != '_')
        return ServerCreateNamedSection(name, bytes);
    char renamed[96];
    std::snprintf(renamed, sizeof renamed, "%s%s", gDevice, name + prefix);
    return ServerCreateNamedSection(renamed, bytes);
}
