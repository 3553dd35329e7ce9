/*
 * Turns a device family code into its table row, window class, title, menu and section names.
 * MatchDeviceFamily yields the code, or -1, which FamilyRow maps to the LUM3 row.
 */
#include "DeviceFamily.h"

#include <cstdio>

#include "TextLines.h"

const DeviceFamilyRow& FamilyRow(int family)
{
    return kDeviceFamilyTable[family >= 0 && family < kDeviceFamilies ? family : FamilyLum3];
}

int MatchDeviceFamily(const char* value)
{
    for (DeviceFamily family : kDeviceMatchOrder)
        if (PrefixMatches(value, kDeviceFamilyTable[family].device)) return family;
    return -1;
}

void FrameClassName(int family, const char* typedDevice, char* out, size_t size)
{
    if (family == FamilyLum3 || family == FamilyRivos)
        std::snprintf(out, size, "zekframe");
    else
        std::snprintf(out, size, "zekframe-%s", typedDevice);
}

void FrameTitle(int family, const char* caption, const char* typedDevice, char* out, size_t size)
{
    if (family >= FamilyPeln && family <= FamilyKorv)
        std::snprintf(out, size, "%s - %s", caption, typedDevice);
    else
        std::snprintf(out, size, "%s", caption);
}

const char* FrameMenuName(int family, int32_t replver, int32_t systems)
{
    const bool multi = systems > 1 || family == FamilyRivos;
    // RIVOS counts as multi even with one system; systems 4 with replver 1 gives IDM4JIBR.
    if (replver != 0) return multi ? "IDM4JIBR" : "IDMWEPR";
    return multi ? "IDM4JIB" : "IDMWEP";
}

void SectionName(char* out, size_t size, const char* format, int family, int spectrum)
{
    // format must take the string first, then the number: "%s_S0_%d" with family 0 and spectrum 5
    // gives LUM3_S0_5.
    std::snprintf(out, size, format, FamilyRow(family).device, spectrum);
}
