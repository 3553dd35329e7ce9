/*
 * Holds the file filters as constant arrays and turns a dialog code into one group of them, then
 * into the text the Windows dialogs read. PrepareDialog looks the group up first and passes it on
 * to be flattened. Nothing here changes at run time, so the returned pointers stay valid.
 */
#include "FileDialogs.h"

#include <iterator>

namespace {

constexpr FileFilter kListFiles[] = {{"List Files (*.LST)", "*.LST"}};
constexpr FileFilter kControlFiles[] = {{"Control Files (*.CTL)", "*.CTL"}};
constexpr FileFilter kDataFiles[] = {
    {"ASCII Files (*.ASC)", "*.ASC"}, {"BINARY Files (*.DAT)", "*.DAT"}, {"CSV Files (*.CSV)", "*.CSV"}};
constexpr FileFilter kDataFilesDudavi[] = {{"ASCII Files (*.ASC)", "*.ASC"},
                                           {"BINARY Files (*.DAT)", "*.DAT"},
                                           {"CSV Files (*.SPE)", "*.CSV"},
                                           {"DUDAVI ASC Files (*.CSV)", "*.CSV"}};
constexpr FileFilter kSpectrumFiles[] = {{"Spectrum Files (*.QD)", "*.QD"}, {"CSV Files (*.CSV)", "*.CSV"}};
constexpr FileFilter kLumFiles[] = {{"ASCII (*.LUM)", "*.LUM"},
                                    {"Binary (*.LUM)", "*.LUM"},
                                    {"CSV (*.CSV)", "*.LUM"},
                                    {"Control Files (*.CTL)", "*.CTL"},
                                    {"Config Files (*.SET)", "*.SET"}};
constexpr FileFilter kSettingsFiles[] = {{"Settings Files (*.SET)", "*.SET"}};
constexpr FileFilter kAceFiles[] = {{"ACE Files (*.ACE)", "*.ACE"}};
constexpr FileFilter kImgFiles[] = {{"IMG Files (*.IMG)", "*.IMG"}};

// N is deduced from the array, so a group's count follows its filters.
template <size_t N>
constexpr FileFilterGroup Group(const FileFilter (&filters)[N])
{
    return FileFilterGroup{filters, static_cast<int>(N)};
}

// The position is the code's tens: 52 picks kLumFiles, so reordering entries redirects existing
// codes.
constexpr FileFilterGroup kGroups[] = {
    Group(kListFiles),     Group(kControlFiles),  Group(kDataFiles),
    Group(kDataFilesDudavi), Group(kSpectrumFiles), Group(kLumFiles),
    Group(kSettingsFiles), Group(kAceFiles),      Group(kImgFiles),
};
static_assert(std::size(kGroups) == kFileFilterGroups);

} // namespace

const FileFilterGroup* FileFilterGroupOf(int code)
{
    // Negative codes need their own test: -5 / 10 truncates to 0 and would pass as the first
    // group.
    if (code < 0 || code / 10 >= kFileFilterGroups) return nullptr;
    return &kGroups[code / 10];
}

std::string FileFilterList(const FileFilterGroup& group)
{
    std::string list;
    for (int i = 0; i < group.count; ++i) {
        list += group.filters[i].description;
        // Appended as a char, since a "\0" literal would add nothing.
        list += '\0';
        list += group.filters[i].pattern;
        list += '\0';
    }
    // The extra null ends the whole list.
    list += '\0';
    return list;
}
