# Installs the VST3 bundle where the user's hosts look for it; run by `cmake --install` with
# quillmere_bundle set to the built bundle. Through sudo the bundle goes into the invoking user's
# ~/.vst3 and belongs to that user (root's own ~/.vst3 is where no host run by the user looks); as
# root without sudo, into the system-wide /usr/local/lib/vst3; as any other user, into ~/.vst3.
# DESTDIR, when set, is put in front of the folder, as for any install.

# The folder for a user id, the user sudo was invoked by (may be empty) and that user's home folder
# and HOME; sets out_folder, and out_owner to the user who should own what is installed (empty for
# the one installing).
function(quillmere_vst3_install_folder uid sudo_user sudo_user_home home out_folder out_owner)
    if(uid STREQUAL "0" AND NOT sudo_user STREQUAL "" AND NOT sudo_user STREQUAL "root")
        set(${out_folder} "${sudo_user_home}/.vst3" PARENT_SCOPE)
        set(${out_owner} "${sudo_user}" PARENT_SCOPE)
    elseif(uid STREQUAL "0")
        set(${out_folder} "/usr/local/lib/vst3" PARENT_SCOPE)
        set(${out_owner} "" PARENT_SCOPE)
    else()
        set(${out_folder} "${home}/.vst3" PARENT_SCOPE)
        set(${out_owner} "" PARENT_SCOPE)
    endif()
endfunction()

# A user's home folder from the password database; fails when there is no such user.
function(quillmere_home_of user out_home)
    execute_process(COMMAND getent passwd "${user}" OUTPUT_VARIABLE entry RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed OR entry STREQUAL "")
        message(FATAL_ERROR "SUDO_USER is ${user}, but there is no such user")
    endif()
    string(REPLACE ":" ";" fields "${entry}")
    list(GET fields 5 home)
    set(${out_home} "${home}" PARENT_SCOPE)
endfunction()

if(DEFINED quillmere_bundle)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(sudo_user "$ENV{SUDO_USER}")
    set(sudo_user_home "")
    if(uid STREQUAL "0" AND NOT sudo_user STREQUAL "" AND NOT sudo_user STREQUAL "root")
        quillmere_home_of("${sudo_user}" sudo_user_home)
    endif()
    quillmere_vst3_install_folder("${uid}" "${sudo_user}" "${sudo_user_home}" "$ENV{HOME}" folder owner)

    # The folders this creates for the bundle belong to its owner too.
    set(created "")
    set(missing "${folder}")
    while(NOT EXISTS "$ENV{DESTDIR}${missing}" AND NOT missing STREQUAL "/")
        list(APPEND created "$ENV{DESTDIR}${missing}")
        get_filename_component(missing "${missing}" DIRECTORY)
    endwhile()
    set(folder "$ENV{DESTDIR}${folder}")

    file(REMOVE_RECURSE "${folder}/Quillmere.vst3")
    file(MAKE_DIRECTORY "${folder}")
    file(COPY "${quillmere_bundle}" DESTINATION "${folder}")
    if(NOT owner STREQUAL "")
        execute_process(COMMAND chown -R --no-dereference "${owner}:" "${folder}/Quillmere.vst3" ${created}
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "could not give ${folder}/Quillmere.vst3 to ${owner}")
        endif()
    endif()
    message(STATUS "Installed Quillmere.vst3 into ${folder}")
endif()
