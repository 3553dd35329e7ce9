// The server's file dialogs and the one table of file filters they share. A dialog code
// chooses the group of filters (code / 10) and the filter preselected in it (code % 10 + 1).
#pragma once

#include <cstddef>
#include <string>

inline constexpr int kFileDialogNameChars = 256;

struct FileFilter {
    const char* description;
    const char* pattern;
};
struct FileFilterGroup {
    const FileFilter* filters;
    int count;
};
inline constexpr int kFileFilterGroups = 9;
// The group of a dialog code; null for a code outside the table.
const FileFilterGroup* FileFilterGroupOf(int code);
// The filter list of a group as the common dialogs take it: "description\0pattern\0...\0\0".
std::string FileFilterList(const FileFilterGroup& group);

// The open dialog: the file must exist. `name` (kFileDialogNameChars bytes) carries the initial
// name in and the chosen path out. Nonzero when the user chose a file.
int AskOpenFileName(void* owner, int code, char* name, const char* title);
// The save dialog: the file may be new. Returns the filter the user chose (1 to the filters
// of the group), 0 when the user cancelled.
int AskSaveFileName(void* owner, int code, char* name, const char* title);
