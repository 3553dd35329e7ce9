// Sets up the PostScript printer of the print tests in the Wine prefix and makes it the default:
//   korv_addprinter.exe <output file>
// The printer's port is the output file, so that every job lands there as PostScript. The
// generic PPD comes from winspool.drv's resources; "winprint" spools (with the PostScript
// driver's own processor the end of a document fails without a word).
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kPrinter[] = L"KORV Test PostScript";
constexpr wchar_t kDriver[] = L"KORV Test PostScript Driver";
constexpr wchar_t kEnvironment[] = L"Windows x64";

bool WritePpd(const std::wstring& path)
{
    HMODULE spool = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!spool) return false;
    HRSRC res = FindResourceW(spool, MAKEINTRESOURCEW(1), L"PPDFILE");
    HGLOBAL data = res ? LoadResource(spool, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    const DWORD size = res ? SizeofResource(spool, res) : 0;
    bool ok = false;
    if (bytes && size) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ok = f != INVALID_HANDLE_VALUE && WriteFile(f, bytes, size, &written, nullptr) && written == size;
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
    FreeLibrary(spool);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korv_addprinter <output file>\n");
        return 2;
    }
    wchar_t port[MAX_PATH] = {};
    if (!GetFullPathNameW(argv[1], MAX_PATH, port, nullptr)) return 3;
    // The PPD goes straight into the driver folder, where the driver looks for its data file.
    wchar_t folder[MAX_PATH] = {};
    DWORD folderBytes = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(kEnvironment), 1, reinterpret_cast<BYTE*>(folder),
                                    sizeof folder, &folderBytes))
        return 3;
    CreateDirectoryW(folder, nullptr);
    const std::wstring ppd = std::wstring(folder) + L"\\korv_generic.ppd";
    if (!WritePpd(ppd)) {
        std::fprintf(stderr, "no generic PPD in winspool.drv\n");
        return 4;
    }
    AddPrintProcessorW(nullptr, const_cast<wchar_t*>(kEnvironment), const_cast<wchar_t*>(L"winprint.dll"),
                       const_cast<wchar_t*>(L"winprint"));
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<wchar_t*>(kDriver);
    driver.pEnvironment = const_cast<wchar_t*>(kEnvironment);
    driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDataFile = const_cast<wchar_t*>(ppd.c_str());
    driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
        std::fprintf(stderr, "AddPrinterDriverEx failed: %lu\n", GetLastError());
        return 5;
    }
    // A printer from an earlier run goes first: its port may name another folder.
    HANDLE old = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(const_cast<wchar_t*>(kPrinter), &old, &all)) {
        DeletePrinter(old);
        ClosePrinter(old);
    }
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<wchar_t*>(kPrinter);
    info.pPortName = port;
    info.pDriverName = const_cast<wchar_t*>(kDriver);
    info.pPrintProcessor = const_cast<wchar_t*>(L"winprint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer) {
        std::fprintf(stderr, "AddPrinter failed: %lu\n", GetLastError());
        return 6;
    }
    ClosePrinter(printer);
    if (!SetDefaultPrinterW(kPrinter)) {
        std::fprintf(stderr, "SetDefaultPrinter failed: %lu\n", GetLastError());
        return 7;
    }
    char device[512] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    std::printf("default printer: %s\n", device);
    return 0;
}
