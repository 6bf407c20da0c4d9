# cmake -D source_dir=... -D build_dir=... -D work=... -P InstallDestinationsTest.cmake
cmake_minimum_required(VERSION 3.22) # keeps empty list elements
include("${source_dir}/cmake/InstallVst3Bundle.cmake")

macro(expect_equal what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(SEND_ERROR "${what}: got \"${actual}\", expected \"${expected}\"")
    endif()
endmacro()

# The folder and owner for each kind of user: uid, SUDO_USER, that user's home, HOME, folder, owner.
set(rows
    "0|ann|/home/ann|/root|/home/ann/.vst3|ann"
    "0|||/root|/usr/local/lib/vst3|"
    "0|root|/root|/root|/usr/local/lib/vst3|"
    "1000|||/home/bob|/home/bob/.vst3|"
    "1000|ann|/home/ann|/home/bob|/home/bob/.vst3|")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" values "${row}")
    list(GET values 0 uid)
    list(GET values 1 sudo_user)
    list(GET values 2 sudo_home)
    list(GET values 3 home)
    list(GET values 4 expected_folder)
    list(GET values 5 expected_owner)
    quillmere_vst3_install_folder("${uid}" "${sudo_user}" "${sudo_home}" "${home}" folder owner)
    expect_equal("folder for ${row}" "${folder}" "${expected_folder}")
    expect_equal("owner for ${row}" "${owner}" "${expected_owner}")
endforeach()

# Real installs. As root: plain root into the system-wide folder, and through sudo (SUDO_USER
# nobody) into that user's ~/.vst3, owned by them. As anyone else: into ~/.vst3.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")

function(install_with destdir)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" ${ARGN}
                "${CMAKE_COMMAND}" --install "${build_dir}"
        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
        message(SEND_ERROR "install failed:\n${output}")
    endif()
endfunction()

function(expect_bundle folder)
    if(NOT EXISTS "${folder}/Quillmere.vst3/Contents/x86_64-linux/Quillmere.so")
        message(SEND_ERROR "no bundle in ${folder}")
    endif()
endfunction()

function(owner_of path out)
    execute_process(COMMAND stat -c %U "${path}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${owner}" PARENT_SCOPE)
endfunction()

if(uid STREQUAL "0")
    # An older copy is replaced whole.
    set(system "${work}/root/usr/local/lib/vst3")
    file(WRITE "${system}/Quillmere.vst3/stale-file" "old")
    install_with("${work}/root" --unset=SUDO_USER)
    expect_bundle("${system}")
    if(EXISTS "${system}/Quillmere.vst3/stale-file")
        message(SEND_ERROR "the older copy was not replaced")
    endif()

    quillmere_home_of(nobody nobody_home)
    set(user_folder "${work}/sudo${nobody_home}/.vst3")
    install_with("${work}/sudo" SUDO_USER=nobody)
    expect_bundle("${user_folder}")
    foreach(path "${user_folder}" "${user_folder}/Quillmere.vst3"
                 "${user_folder}/Quillmere.vst3/Contents/x86_64-linux/Quillmere.so")
        owner_of("${path}" owner)
        expect_equal("owner of ${path}" "${owner}" "nobody")
    endforeach()
    if(EXISTS "${work}/sudo/root/.vst3" OR EXISTS "${work}/sudo/usr/local/lib/vst3")
        message(SEND_ERROR "an install through sudo also went elsewhere")
    endif()
else()
    install_with("" "HOME=${work}/home")
    expect_bundle("${work}/home/.vst3")
endif()
