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

# nlohmann-json is header-only and the same for every target, but Debian's package points at the
# build machine's /usr/include, which must not come before MinGW's own headers: the same package,
# with its headers alone offered from the build folder.
set(quillmere_json_package /usr/share/cmake/nlohmann_json)
if(EXISTS "${quillmere_json_package}/nlohmann_jsonConfig.cmake" AND NOT TARGET nlohmann_json::nlohmann_json)
    set(quillmere_json_headers "${QUILLMERE_WINDOWS_DEPS}/header-only")
    file(MAKE_DIRECTORY "${quillmere_json_headers}")
    file(CREATE_LINK /usr/include/nlohmann "${quillmere_json_headers}/nlohmann" SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${quillmere_json_headers}")
    set(nlohmann_json_DIR "${quillmere_json_package}" CACHE PATH "nlohmann-json's CMake package")
endif()

# expat's header declares its functions as DLL imports unless told it is linked statically.
add_compile_definitions(XML_STATIC)

enable_language(RC) # the version block

# What Debian's JUCE expects from the system for images and compression.
add_library(quillmere_image_codecs INTERFACE)
target_link_libraries(quillmere_image_codecs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
