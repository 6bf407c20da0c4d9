# Runs quillmere-render on inputs it must refuse and checks each refusal's message and that the input
# is untouched; then a plain render, to show the refusals are not all it does.
#   cmake -D render=... -D bundle=... -D work=... -P RenderRefusalsTest.cmake
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/sub")

function(render expected_result expected_message)
    execute_process(COMMAND "${render}" --plugin "${bundle}" --tail 0.1 ${ARGN}
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    if(NOT result STREQUAL expected_result)
        message(SEND_ERROR "render ${ARGN}: exit ${result}, expected ${expected_result}\n${output}${errors}")
    elseif(NOT "${output}${errors}" MATCHES "${expected_message}")
        message(SEND_ERROR "render ${ARGN}: no \"${expected_message}\" in\n${output}${errors}")
    endif()
endfunction()

# A WAV file to feed in, and other things a user might give as input.
render(0 "wrote" --impulse in.wav Wet=0.5)
file(SHA256 "${work}/in.wav" input_hash)
file(CREATE_LINK in.wav "${work}/link.wav" SYMBOLIC)
file(CREATE_LINK "${work}/in.wav" "${work}/hard.wav")
file(CREATE_LINK missing.wav "${work}/dangling.wav" SYMBOLIC)
file(WRITE "${work}/notes.txt" "not audio\n")
file(WRITE "${work}/empty.wav" "")

set(same "is the input file")
render(1 "${same}" in.wav in.wav Dry=1)
render(1 "${same}" in.wav ./sub/../in.wav Dry=1)
render(1 "${same}" in.wav "${work}/in.wav" Dry=1)
render(1 "${same}" in.wav link.wav Dry=1)
render(1 "${same}" link.wav in.wav Dry=1)
render(1 "${same}" in.wav hard.wav Dry=1)
render(1 "no such file: .*missing.wav" missing.wav out.wav Dry=1)
render(1 "no such file: .*dangling.wav" dangling.wav out.wav Dry=1)
render(1 "notes.txt is not a WAV file" notes.txt out.wav Dry=1)
render(1 "empty.wav is not a WAV file" empty.wav out.wav Dry=1)
render(1 "sub is a folder, not a WAV file" sub out.wav Dry=1)

file(SHA256 "${work}/in.wav" hash_after)
if(NOT hash_after STREQUAL input_hash)
    message(SEND_ERROR "the input file was changed")
endif()
if(EXISTS "${work}/out.wav")
    message(SEND_ERROR "a refused render wrote its output")
endif()

render(0 "wrote .*out.wav" in.wav out.wav Dry=1 Wet=0.5)
