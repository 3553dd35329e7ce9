# The shapes every server folder repeats: a layer's library, its sources, its tests.

# korv_layer(<folder> <libraries below...>)
# The static library korv_<folder> of one layer. It sees the headers of its folder and, through
# the libraries it links, those of the layers below and their service headers: the link list is
# the layer rule, so a library names only what stands below it.
function(korv_layer folder)
  add_library(korv_${folder} STATIC)
  target_include_directories(korv_${folder} PUBLIC ${folder})
  target_link_libraries(korv_${folder} PUBLIC ${ARGN})
endfunction()

# korv_layer_sources(<folder> <standard C++ sources...> [WIN32 <Win32 sources...>])
# The folder's portable files go into korv_<folder> (both builds), its Win32 side into the
# object library korv_<folder>_win (Windows build only).
function(korv_layer_sources folder)
  cmake_parse_arguments(L "" "" "WIN32" ${ARGN})
  target_sources(korv_${folder} PRIVATE ${L_UNPARSED_ARGUMENTS})
  if(KORV_WIN32 AND L_WIN32)
    target_sources(korv_${folder}_win PRIVATE ${L_WIN32})
  endif()
endfunction()

# korv_server_test(<name> SOURCES <files...> [LIBS <targets...>] [WIN32_LIBS <targets...>]
#                  [INCLUDES <folders...>] [DEPENDS <targets...>] [WITH_DIALOGS]
#                  [WIN32_ONLY] [RESOURCE_LOCK <lock>] [PROPERTIES ...] [EMULATOR <command...>])
# A test of the server's libraries (korv_test). It links LIBS, every server library, in the
# Windows build WIN32_LIBS (the Win32 sides it wants real), and last the fakes, which stand in
# for every Win32 side and program-only library it leaves out. WITH_DIALOGS: a dialog test under
# Wine, with the dialogs' Win32 side, the dialog driver and the program's resources (korv.rc).
function(korv_server_test name)
  cmake_parse_arguments(S "WIN32_ONLY;WITH_DIALOGS" "RESOURCE_LOCK"
                        "SOURCES;LIBS;WIN32_LIBS;INCLUDES;DEPENDS;PROPERTIES;EMULATOR" ${ARGN})
  if(S_WIN32_ONLY AND NOT KORV_WIN32)
    return()
  endif()
  set(sources ${S_SOURCES})
  set(libs ${S_LIBS})
  set(includes ${S_INCLUDES})
  if(S_WITH_DIALOGS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/server/shell/korv.rc)
    list(PREPEND libs korv_dialogs_win korv_dialog_driver)
    list(APPEND includes ${PROJECT_SOURCE_DIR}/server/shell)
  endif()
  list(APPEND libs ${KORV_SERVER_LIBS})
  if(KORV_WIN32)
    list(APPEND libs ${S_WIN32_LIBS})
  endif()
  list(APPEND libs korv_server_fakes)
  set(options "")
  if(S_WIN32_ONLY)
    list(APPEND options WIN32_ONLY)
  endif()
  if(S_RESOURCE_LOCK)
    list(APPEND options RESOURCE_LOCK ${S_RESOURCE_LOCK})
  endif()
  if(S_PROPERTIES)
    list(APPEND options PROPERTIES ${S_PROPERTIES})
  endif()
  if(S_EMULATOR)
    list(APPEND options EMULATOR ${S_EMULATOR})
  endif()
  korv_test(${name} SOURCES ${sources} LIBS ${libs} ${options})
  if(includes)
    target_include_directories(${name} PRIVATE ${includes})
  endif()
  if(S_DEPENDS)
    add_dependencies(${name} ${S_DEPENDS})
  endif()
endfunction()

# korv_program_test(<name> SOURCES <files...> [LIBS <targets...>] [INCLUDES <folders...>]
#                   [DEPENDS <targets...>] [EMULATOR <command...>] [ALONE])
# A test of korv.exe itself under Wine (Windows build only): the test kit starts the program in
# a folder of its own with the simulated modules, the libraries it binds by name beside it. Its
# windows and sections have the system's names, so no two such tests run at once. ALONE: no other
# test runs meanwhile (a test that holds the server to answering in time).
function(korv_program_test name)
  cmake_parse_arguments(P "ALONE" "" "SOURCES;LIBS;INCLUDES;DEPENDS;EMULATOR" ${ARGN})
  if(NOT KORV_WIN32)
    return()
  endif()
  set(emulator "")
  if(P_EMULATOR)
    set(emulator EMULATOR ${P_EMULATOR})
  endif()
  set(alone "")
  if(P_ALONE)
    set(alone PROPERTIES RUN_SERIAL TRUE)
  endif()
  korv_test(${name} WIN32_ONLY SOURCES ${P_SOURCES} LIBS korv_shell_testkit ${P_LIBS}
            RESOURCE_LOCK korv_windows ${emulator} ${alone})
  if(P_INCLUDES)
    target_include_directories(${name} PRIVATE ${P_INCLUDES})
  endif()
  add_dependencies(${name} korv rovud korvroi ferrox ${P_DEPENDS})
endfunction()
