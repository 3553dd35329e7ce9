// The owner of a Win32 kernel handle (mutex, semaphore, section, thread): closed when its owner
// goes. Null is "no handle"; INVALID_HANDLE_VALUE is never stored.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;
