# The libraries a Windows build needs besides MinGW's own: Debian's JUCE uses the
# system's zlib, libpng and libjpeg instead of compiling its own copies, and the
# state parser uses expat. zlib comes from libz-mingw-w64-dev; the others are
# cross-built once per build folder from Debian's source packages.
set(QUILLMERE_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/windows-deps/prefix")

if(NOT EXISTS "${QUILLMERE_WINDOWS_DEPS}/.complete")
    execute_process(
        COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/build-windows-deps.sh"
                "${CMAKE_BINARY_DIR}/windows-deps" "${QUILLMERE_WINDOWS_DEPS}" "${CMAKE_TOOLCHAIN_FILE}"
        RESULT_VARIABLE quillmere_deps_result)
    if(NOT quillmere_deps_result EQUAL 0)
        message(FATAL_ERROR "Building the Windows dependencies failed")
    endif()
endif()

list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLMERE_WINDOWS_DEPS}")

# Static libraries only: the module must not need any DLL beside Windows' own.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# expat's header declares its functions as DLL imports unless told it is linked statically.
add_compile_definitions(XML_STATIC)

enable_language(RC) # the version block

# What Debian's JUCE expects from the system for images and compression.
add_library(quillmere_image_codecs INTERFACE)
target_link_libraries(quillmere_image_codecs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
