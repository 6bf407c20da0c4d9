# Fails unless the module's dynamic symbol table defines exactly the Linux VST3 entry points.
# Run by ctest: cmake -DNM=<nm> -DMODULE=<Quillmere.so> -P ModuleExportsTest.cmake
set(expected GetPluginFactory ModuleEntry ModuleExit)

execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${MODULE}"
    OUTPUT_VARIABLE table ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${MODULE}: ${errors}")
endif()

string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(exported)
foreach(line IN LISTS lines)
    string(REGEX REPLACE " .*" "" name "${line}")
    list(APPEND exported "${name}")
endforeach()
list(SORT exported)

if(NOT exported STREQUAL expected)
    list(JOIN exported "\n  " shown)
    message(FATAL_ERROR "${MODULE} exports:\n  ${shown}\nexpected only: ${expected}")
endif()
message(STATUS "exports: ${exported}")
