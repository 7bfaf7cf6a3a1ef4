# Cross-builds for Windows x64 with mingw-w64 (the posix-thread compilers, for std::thread and
# std::mutex). Everything is linked statically, so the plug-in needs only Windows system DLLs.
# Test programs run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(VORLIX_STATIC_LINK "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VORLIX_STATIC_LINK}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VORLIX_STATIC_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VORLIX_STATIC_LINK}")

# Packages of the build machine that work for Windows too: header-only nlohmann-json, and
# GoogleTest built from its sources (cmake/windows/*Config.cmake).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "nlohmann-json for the Windows build")
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "GoogleTest for the Windows build")

# Tests run under wine, in a prefix of their own (scripts/test-windows gives them a private X
# display and a running wine server). Test lists are read when the tests run, so building needs
# no wine. tests/support/wine-run starts a program again when wine fails to start it. No menu
# entries for the prefix's programs in the user's desktop.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
find_program(VORLIX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VORLIX_WINE64)
  set(VORLIX_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "wine prefix for the Windows tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all WINEPREFIX=${VORLIX_WINEPREFIX} WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
    ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run ${VORLIX_WINE64})
endif()
