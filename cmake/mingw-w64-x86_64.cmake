# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX threads variant):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QUILLMERE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMERE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMERE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLMERE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the dependencies built
# into the build folder (added to CMAKE_FIND_ROOT_PATH by the project); programs and
# host-side CMake packages (JUCE's helper tool) come from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUILLMERE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A module that loads on a clean Windows machine: the C and C++ run-times and
# winpthread are linked in, so only Windows system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# JUCE's CMake package belongs to the build machine (its helper tool runs there); the
# modules themselves are plain sources and compile for Windows as they are.
if(NOT JUCE_DIR)
    file(GLOB quillmere_host_juce_dirs /usr/lib/*/cmake/JUCE-7*)
    list(GET quillmere_host_juce_dirs 0 JUCE_DIR)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "JUCE's CMake package on the build machine")
endif()
