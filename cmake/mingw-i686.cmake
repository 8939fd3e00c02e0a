# Cross-compiles the 32-bit Windows program with Debian's mingw-w64 i686 toolchain and runs
# what it builds (the tests) under wine.
#
# The "-posix" compilers use the POSIX thread model: gcc's win32 thread model has no
# std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries and headers come from the target's own root only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in: the program then imports only KERNEL32
# and msvcrt and runs on its own. Without it, wine cannot find the toolchain's DLLs and the
# program exits without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every program built here, the tests included, runs under wine, in a prefix of the build
# tree's own, without a display or dialogs (cmake/wine-run.sh).
find_program(MORVASTEL_WINE wine REQUIRED)
find_program(MORVASTEL_WINESERVER wineserver REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
