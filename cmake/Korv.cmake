# Project-wide compile settings and the helpers every folder uses.

add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Debug information for backtraces (functions and line tables) but not for stepping through
# local variables: a quarter less compile time for the two whole builds that every test run makes.
foreach(lang C CXX)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
endforeach()

if(KORV_WIN32)
  # ANSI Win32 functions everywhere; no min/max macros in the way of the standard library.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
  # ctest runs every Windows test executable through this script, which keeps one Wine
  # session (Xvfb, prefix, persistent wineserver) for the whole run.
  set(KORV_WINE_STATE ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine session folder of this build")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run.sh ${KORV_WINE_STATE})
  # A test that needs a desktop to itself runs its command through this script, which gives it
  # one of several sessions that no other such test holds meanwhile (korv_windows below).
  set(KORV_WINE_DESK ${CMAKE_SOURCE_DIR}/tools/wine-desk.sh ${KORV_WINE_STATE})
else()
  option(KORV_SANITIZE "Build the host build with ASan and UBSan" ON)
  if(KORV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # The sanitizer build keeps its assertions and stops at a reported impossible state, so
    # that a path only a debug build reaches is tested in every run.
    foreach(config RELWITHDEBINFO RELEASE MINSIZEREL)
      string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
      string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${config} "${CMAKE_C_FLAGS_${config}}")
    endforeach()
  endif()
endif()

set(KORV_TEST_TIMEOUT 120 CACHE STRING "Time-out of one test in seconds")
set(KORV_TEST_SHARDS 3 CACHE STRING "Processes that run all tests of a Windows test executable (korv_test)")
set(KORV_SHARD_TIMEOUT 600 CACHE STRING "Time-out of one such process in seconds")

macro(korv_setup_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found: apt-get install googletest")
  endif()
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
endmacro()

# korv_link(<target> <libraries...>)
# Links the libraries into a program. The static libraries among them go in one group that the
# linker scans until nothing more resolves: the server's folders call the services of the
# folders above them (the shell's messages, the dialogs' refresh), whose bodies come from a
# library further up, the fakes or the test doubles. Every server library a program reaches
# is named here, so that the group holds it; object libraries (the Win32 sides of the seams)
# and the rest link as usual. A static library must exist before the call.
function(korv_link target)
  set(group "")
  set(plain "")
  foreach(lib IN LISTS ARGN)
    set(type "")
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND group ${lib})
    else()
      list(APPEND plain ${lib})
    endif()
  endforeach()
  if(group)
    list(JOIN group "," members)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${members}>")
  endif()
  if(plain)
    target_link_libraries(${target} PRIVATE ${plain})
  endif()
endfunction()

# korv_services(<library> <header>...)
# The headers of <library>'s folder that the folders below it may include: the services that
# the folder offers its neighbours (the command interpreter, the server's messages, the
# dialogs' refresh, the data-file names). They are offered by the target <library>_services,
# an include folder with one forwarding header for each; every other header of the folder is
# out of reach below, so an include against the layers does not build.
function(korv_services lib)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${lib}_services)
  file(GLOB stale RELATIVE ${dir} ${dir}/*.h)
  foreach(header IN LISTS stale)
    if(NOT header IN_LIST ARGN)
      file(REMOVE ${dir}/${header})
    endif()
  endforeach()
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "korv_services(${lib}): no header ${header} in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    file(CONFIGURE OUTPUT ${dir}/${header} CONTENT
      "// A service of ${lib} for the folders below it (korv_services).\n#pragma once\n#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
  endforeach()
  add_library(${lib}_services INTERFACE)
  target_include_directories(${lib}_services INTERFACE ${dir})
endfunction()

# korv_test(<name> SOURCES <files...> [LIBS <targets...>] [WIN32_ONLY] [NO_MAIN]
#           [RESOURCE_LOCK <lock>] [EMULATOR <command...>] [PROPERTIES <test property> <value> ...])
# A GoogleTest executable whose tests ctest discovers at test time (under Wine in the
# Windows build). WIN32_ONLY tests are skipped in the host build. Tests that share a
# system-wide resource name it in RESOURCE_LOCK, so ctest never runs two of them at once. The
# name korv_windows, for every test that creates windows of the system's own classes or the
# system's named sections (every process of a Wine session finds them by name), is no lock but a
# desktop of its own: the test runs through tools/wine-desk.sh (korv_desk_command), in a session
# that no other such test uses meanwhile.
# PROPERTIES go to every discovered test. EMULATOR replaces the command that runs the test
# executable (for a wrapper that prepares something around each run).
function(korv_test name)
  cmake_parse_arguments(T "WIN32_ONLY;NO_MAIN" "RESOURCE_LOCK" "SOURCES;LIBS;PROPERTIES;EMULATOR" ${ARGN})
  if(T_WIN32_ONLY AND NOT KORV_WIN32)
    return()
  endif()
  set(desk OFF)
  if(T_RESOURCE_LOCK STREQUAL "korv_windows")
    set(desk ON)
    set(T_RESOURCE_LOCK "")
  endif()
  list(FIND T_PROPERTIES RESOURCE_LOCK at)
  if(at GREATER_EQUAL 0)
    math(EXPR value "${at} + 1")
    list(GET T_PROPERTIES ${value} lock)
    if(lock STREQUAL "korv_windows")
      set(desk ON)
      list(REMOVE_AT T_PROPERTIES ${value} ${at})
    endif()
  endif()
  if(desk AND KORV_WIN32)
    if(NOT T_EMULATOR)
      set(T_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    set(T_EMULATOR ${KORV_WINE_DESK} ${T_EMULATOR})
  endif()
  add_executable(${name} ${T_SOURCES})
  korv_link(${name} ${T_LIBS})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE gmock gtest)
  else()
    target_link_libraries(${name} PRIVATE gmock gtest_main)
  endif()
  if(T_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${T_EMULATOR}")
  endif()
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set(case_label "")
  if(KORV_WIN32 AND NOT desk AND NOT T_RESOURCE_LOCK AND NOT T_PROPERTIES)
    # Under Wine most of a short test's time is the start of its process. The tests of an
    # executable that shares nothing with others also run in a few processes of all its tests
    # (GoogleTest's shards, label "whole"); tools/test.sh runs those and leaves out the same tests
    # one by one (label "case"), which stay for running a single test by name.
    set(case_label LABELS case)
    foreach(shard RANGE 1 ${KORV_TEST_SHARDS})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${name}_shard${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
      set_tests_properties(${name}_shard${shard} PROPERTIES
        TIMEOUT ${KORV_SHARD_TIMEOUT} LABELS whole
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${KORV_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES TIMEOUT ${KORV_TEST_TIMEOUT} ${lock} ${T_PROPERTIES} ${case_label})
endfunction()

# korv_desk_command(<target>): a Windows program that a plain add_test runs gets a desktop of its
# own, as korv_test gives one to the tests that name korv_windows.
function(korv_desk_command target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KORV_WINE_DESK};${CMAKE_CROSSCOMPILING_EMULATOR}")
endfunction()

# korv_dll(<target> <DLL base name> DEF <file.def> SOURCES <files...> [LIBS <targets...>])
# A Windows DLL named exactly <DLL base name>.dll (no "lib" prefix), exports pinned by .def.
function(korv_dll target outname)
  cmake_parse_arguments(D "" "DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${D_SOURCES} ${D_DEF})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${outname}
    IMPORT_PREFIX "" IMPORT_SUFFIX ".dll.a")
  if(D_LIBS)
    target_link_libraries(${target} PRIVATE ${D_LIBS})
  endif()
endfunction()

# korv_fuzz(<name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>] [RUNS <n>])
# A fuzz target with the libFuzzer entry point LLVMFuzzerTestOneInput. In the host build it
# links the project's own driver (tools/fuzz) and ctest runs it for a fixed number of
# deterministic mutations under the sanitizers; the same source links with -fsanitize=fuzzer
# when built with clang for open-ended fuzzing.
function(korv_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT KORV_HOST)
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  korv_link(${name} ${F_LIBS})
  target_link_libraries(${name} PRIVATE korv_fuzz_driver)
  set(corpus "")
  if(F_CORPUS)
    set(corpus ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} ${corpus})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# korv_rc_depends(<script> DIRECTORIES <folders...> INCLUDES <globs...>)
# windres writes no list of the files a resource script includes, so the build would not see a
# changed dialog template, control-id header or image. The script is made to depend on every
# file that the globs (relative to the source tree) find, except itself, in each folder whose
# targets compile it.
function(korv_rc_depends script)
  cmake_parse_arguments(R "" "" "DIRECTORIES;INCLUDES" ${ARGN})
  set(globs "")
  foreach(g IN LISTS R_INCLUDES)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB included CONFIGURE_DEPENDS ${globs})
  list(REMOVE_ITEM included ${CMAKE_SOURCE_DIR}/${script})
  set(dirs "")
  foreach(d IN LISTS R_DIRECTORIES)
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/${d})
  endforeach()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${script} DIRECTORY ${dirs}
                              PROPERTIES OBJECT_DEPENDS "${included}")
endfunction()
