/*
 * Each wrapper packs its call into a ModalUiRequest and passes it to Answer, which logs it, then
 * tries the hook, then KORV_UI_AUTO. Only when neither answers does the wrapper call the real
 * Windows function. The hook and its context are plain globals shared by the wrappers, without a
 * lock.
 */
#include "ModalUi.h"

#include <cstdio>
#include <cstdlib>

#include "UniqueFile.h"

namespace {

ModalUiHook gHook;
void* gHookContext;

void LogLine(ModalUiKind kind, const char* caption, const char* text)
{
    const char* path = std::getenv("KORV_UI_LOG");
    if (!path || !*path) return;
    // Appending and reopening for each line keeps earlier lines; if the file cannot be opened, the
    // line is dropped.
    if (const UniqueFile f = OpenFile(path, "a"))
        std::fprintf(f.get(), "%d|%s|%s\n", static_cast<int>(kind), caption ? caption : "", text ? text : "");
}

void LogRequest(const ModalUiRequest& r) { LogLine(r.kind, r.caption, r.text); }

// Returns true when the request was answered without showing anything.
bool Answer(const ModalUiRequest& r, INT_PTR* result)
{
    // Logged before the hook runs, so a file dialog's line shows the name preset in lpstrFile, not
    // the chosen one.
    LogRequest(r);
    // The hook wins over KORV_UI_AUTO; a null hook hands requests back to the variable or the real
    // dialog.
    if (gHook) {
        *result = gHook(&r, gHookContext);
        return true;
    }
    const char* automatic = std::getenv("KORV_UI_AUTO");
    // Text that is no number makes atoi give 0, which is no button id.
    if (automatic && *automatic) {
        *result = r.kind == ModalMessageBox ? std::atoi(automatic) : FALSE;
        return true;
    }
    return false;
}

} // namespace

void SetModalUiHook(ModalUiHook hook, void* context)
{
    gHook = hook;
    gHookContext = context;
}

int UiMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    ModalUiRequest r{ModalMessageBox, owner, text, caption, type, nullptr, nullptr};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<int>(result);
    return MessageBoxA(owner, text, caption, type);
}

BOOL UiGetOpenFileName(OPENFILENAMEA* ofn)
{
    ModalUiRequest r{ModalOpenFile, ofn->hwndOwner, ofn->lpstrFile, ofn->lpstrTitle, 0, ofn, nullptr};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<BOOL>(result);
    return GetOpenFileNameA(ofn);
}

BOOL UiGetSaveFileName(OPENFILENAMEA* ofn)
{
    ModalUiRequest r{ModalSaveFile, ofn->hwndOwner, ofn->lpstrFile, ofn->lpstrTitle, 0, ofn, nullptr};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<BOOL>(result);
    return GetSaveFileNameA(ofn);
}

BOOL UiPrintDlg(PRINTDLGA* pd)
{
    ModalUiRequest r{ModalPrint, pd->hwndOwner, nullptr, nullptr, 0, nullptr, pd};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<BOOL>(result);
    return PrintDlgA(pd);
}

bool UiAnswerPrintDialog(HWND owner, const char* name, const char* caption, INT_PTR* answer)
{
    ModalUiRequest r{ModalPrint, owner, name, caption, 0, nullptr, nullptr};
    INT_PTR result = FALSE;
    // Only a hook can produce -1, since KORV_UI_AUTO gives FALSE for a print request; *answer
    // stays untouched then.
    if (!Answer(r, &result) || result == -1) return false;
    *answer = result;
    return true;
}

BOOL UiWinHelp(HWND owner, const char* helpFile, UINT command, ULONG_PTR data)
{
    ModalUiRequest r{ModalHelp, owner, helpFile, nullptr, command, nullptr, nullptr};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<BOOL>(result);
    return WinHelpA(owner, helpFile, command, data);
}

void UiLogOnly(ModalUiKind kind, const char* caption, const char* text) { LogLine(kind, caption, text); }

BOOL UiRunProgram(const char* commandLine, UINT show)
{
    ModalUiRequest r{ModalRunProgram, nullptr, commandLine, nullptr, show, nullptr, nullptr};
    INT_PTR result;
    if (Answer(r, &result)) return static_cast<BOOL>(result);
    // WinExec returns a value above 31 on success and an error code otherwise.
    return WinExec(commandLine, show) > 31;
}
