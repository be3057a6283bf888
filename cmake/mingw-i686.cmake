# Cross build for 32-bit Windows with MinGW-w64; tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Static runtime: the exe must run with nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QM_WINE wine REQUIRED)
# Each test program runs in a sandbox of its own (prefix, wineserver, display): tests run side by
# side. QM_WINE_SANDBOX puts a test that is a script into one.
get_filename_component(QM_WINE_SANDBOX ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-sandbox.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QM_WINE_SANDBOX} ${QM_WINE})
