/*
 * Logs each request for a file name and lets AskFileNameHook answer it, with true for saving and
 * false for opening; without a hook the answer is 0.
 */
#include "Doubles.h"

#include "FileDialogs.h"

int AskOpenFileName(void*, int code, char* name, const char* title)
{
    Log("AskOpenFileName", code);
    return AskFileNameHook ? AskFileNameHook(false, code, name, title) : 0;
}

int AskSaveFileName(void*, int code, char* name, const char* title)
{
    Log("AskSaveFileName", code);
    return AskFileNameHook ? AskFileNameHook(true, code, name, title) : 0;
}
