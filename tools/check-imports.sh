#!/usr/bin/env bash
# Checks that every program and library of a folder of the Windows build (build/win/bin) loads
# on the oldest Windows the build targets, Windows 7 (_WIN32_WINNT=0x0601): a function that a
# program imports and the system lacks stops the program before its first line runs (Wine has
# them all, so no test under Wine sees it). Each .exe and .dll is read with objdump:
#  1. every DLL it imports is a system DLL of Windows 7 named in SYSTEM_DLLS below, or a DLL of
#     the folder itself (the project's own libraries and stand-ins, each checked in turn).
#     Anything else fails, the API-set DLLs (api-ms-win-*, ext-ms-win-*) among them: the import
#     libraries of the newer functions point there (WaitOnAddress and its wakes:
#     api-ms-win-core-synch-l1-2-0.dll), and Windows 7 has few of those names and not these;
#  2. no function it imports from a system DLL is one that the DLL has only from Windows 8 on
#     (NEWER_FUNCTIONS below: those of the listed DLLs that the headers offer to a program);
#  3. its subsystem version is at most 6.1 (a higher one is refused by the loader of Windows 7).
# Keeping it so: a new system DLL joins SYSTEM_DLLS only when Windows 7 has it; a function of a
# system DLL whose documentation names Windows 8 or later as its minimum joins NEWER_FUNCTIONS.
# A program that wants such a function looks it up at run time (GetProcAddress) and does without.
# Usage: check-imports.sh <folder>
# Exit 0 when every file passes; 1 when one does not (each file, DLL and function named); 2 on
# a usage error or a folder without programs.
set -euo pipefail
objdump=x86_64-w64-mingw32-objdump

SYSTEM_DLLS="kernel32.dll user32.dll gdi32.dll advapi32.dll comdlg32.dll comctl32.dll shell32.dll
  winspool.drv msvcrt.dll ws2_32.dll ole32.dll oleaut32.dll version.dll winmm.dll shlwapi.dll
  imm32.dll setupapi.dll"

NEWER_FUNCTIONS="
  kernel32.dll: WaitOnAddress WakeByAddressSingle WakeByAddressAll GetSystemTimePreciseAsFileTime
    CreateFile2 CopyFile2 GetOverlappedResultEx GetCurrentThreadStackLimits PrefetchVirtualMemory
    SetThreadInformation GetThreadInformation SetProcessInformation GetProcessInformation
    SetThreadDescription GetThreadDescription InitializeSynchronizationBarrier
    EnterSynchronizationBarrier DeleteSynchronizationBarrier GetFirmwareType
    GetProcessMitigationPolicy SetProcessMitigationPolicy CreateFileMappingFromApp
    MapViewOfFileFromApp VirtualAllocFromApp GetCurrentPackageId GetPackageFullName
    GetPackageFamilyName VirtualAlloc2 MapViewOfFile3 OfferVirtualMemory ReclaimVirtualMemory
    DiscardVirtualMemory
  user32.dll: GetDpiForWindow GetDpiForSystem SetProcessDpiAwarenessContext
    SetThreadDpiAwarenessContext GetThreadDpiAwarenessContext GetWindowDpiAwarenessContext
    GetAwarenessFromDpiAwarenessContext AreDpiAwarenessContextsEqual GetDpiFromDpiAwarenessContext
    AdjustWindowRectExForDpi GetSystemMetricsForDpi SystemParametersInfoForDpi
    EnableNonClientDpiScaling LogicalToPhysicalPointForPerMonitorDPI
    PhysicalToLogicalPointForPerMonitorDPI EnableMouseInPointer IsMouseInPointerEnabled
    GetPointerInfo GetPointerType GetPointerFrameInfo SkipPointerFrameMessages
    GetCurrentInputMessageSource InitializeTouchInjection InjectTouchInput
    RegisterTouchHitTestingWindow IsImmersiveProcess GetDisplayAutoRotationPreferences
    SetDisplayAutoRotationPreferences
  gdi32.dll: D3DKMTOpenAdapterFromLuid
  advapi32.dll: CveEventWrite"

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: check-imports.sh <folder of the Windows build's programs and libraries>" >&2
  exit 2
fi
folder=$1
shopt -s nullglob nocaseglob
files=("$folder"/*.exe "$folder"/*.dll)
shopt -u nocaseglob
if [ ${#files[@]} -eq 0 ]; then
  echo "check-imports: no .exe or .dll in $folder" >&2
  exit 2
fi
own=""
for f in "$folder"/*.dll "$folder"/*.DLL; do
  name=${f##*/}
  own+=" ${name,,}"
done

sysdlls=" $(echo $SYSTEM_DLLS | tr 'A-Z' 'a-z') "
failed=0
for f in "${files[@]}"; do
  # The headers and the import tables come first; the rest (exports, unwind tables) is skipped.
  set +e
  problems=$("$objdump" -p "$f" 2>&1 | awk -v sysdlls="$sysdlls" -v own="$own " -v newer="$NEWER_FUNCTIONS" '
    BEGIN {
      n = split(newer, w, /[ \t\n]+/); dll = ""
      for (i = 1; i <= n; ++i) {
        if (w[i] == "") continue
        if (w[i] ~ /:$/) { dll = tolower(substr(w[i], 1, length(w[i]) - 1)); continue }
        late[dll " " w[i]] = 1
      }
    }
    function flush() {
      if (kind == "other") print "imports " (names == "" ? "from" : names " from") " " name ", a DLL that Windows 7 does not have"
      current = ""; kind = ""; names = ""
    }
    /^The (Function Table|Export Tables)|^PE File Base Relocations/ { skip = 1 }
    skip { next }
    /^[ \t]*MajorSubsystemVersion/ { major = $2 }
    /^[ \t]*MinorSubsystemVersion/ { minor = $2 }
    /^[ \t]*DLL Name:/ {
      flush()
      name = $3; current = tolower($3)
      if (index(sysdlls, " " current " ")) kind = "system"
      else if (index(own, " " current " ")) kind = "own"
      else kind = "other"
      next
    }
    /^[ \t]*$/ { flush() }
    current != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {
      if (kind == "other") names = names (names == "" ? "" : ", ") $3
      else if (kind == "system" && (current " " $3) in late)
        print "imports " $3 " from " name ", a function that Windows 7 does not have"
    }
    END {
      flush()
      if (major + 0 > 6 || (major + 0 == 6 && minor + 0 > 1))
        print "has subsystem version " major "." minor ", which the loader of Windows 7 refuses"
      if (major == "") print "has no subsystem version: objdump cannot read it"
    }'; exit "${PIPESTATUS[0]}")
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    problems="${problems:+$problems$'\n'}cannot be read by objdump (exit code $rc)"
  fi
  if [ -n "$problems" ]; then
    failed=1
    while IFS= read -r line; do echo "check-imports: ${f##*/} $line"; done <<<"$problems"
  fi
done
if [ $failed -ne 0 ]; then
  echo "check-imports: programs or libraries of $folder do not load on Windows 7"
  exit 1
fi
echo "check-imports: ${#files[@]} programs and libraries of $folder import only what Windows 7 has"
