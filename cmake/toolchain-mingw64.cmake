# Cross-build for Windows x86-64 with mingw-w64, run under wine.
#
# The -posix compilers, because the -win32 ones have no std::thread or std::mutex. Everything is
# linked statically, so that korqrv.dll and the test programs import only system DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OQ_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Libraries and packages come from the mingw sysroot and from the prefixes given in
# CMAKE_PREFIX_PATH (the deps prefix of the mingw preset), never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${OQ_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine: a prefix of their own inside the build tree, no debug channels,
# no display. The test script starts the wine server before CTest and stops it afterwards.
find_program(OQ_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT DEFINED OQ_WINEPREFIX)
    set(OQ_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
endif()
if(OQ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env -u DISPLAY WINEPREFIX=${OQ_WINEPREFIX} WINEDEBUG=-all ${OQ_WINE})
endif()
