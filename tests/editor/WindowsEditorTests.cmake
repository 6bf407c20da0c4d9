# Windows: the editor opened through the headless VST3 host under Wine, and the save dialog's
# refusal of names that Windows' file system refuses, in process.
add_executable(quillmere_editor_host_tests
    HostEditorTests.cpp
    WindowsHostEditorTests.cpp)
quillmere_add_vst3_host(quillmere_editor_host_tests)
target_compile_definitions(quillmere_editor_host_tests PRIVATE
    QUILLMERE_EDITOR_ARTEFACTS="Z:${QUILLMERE_EDITOR_ARTEFACTS}"
    QUILLMERE_FONTS_DIR="Z:${PROJECT_SOURCE_DIR}/resources/fonts")
target_link_libraries(quillmere_editor_host_tests PRIVATE GTest::gtest)
# The screenshot test watches the module register its fonts: a process of its own, with a fresh module.
set(quillmere_screenshot_test HostEditor.WindowsScreenshotAtTheLayoutSizeWithTheEmbeddedFonts)
add_test(NAME quillmere_editor_host_tests COMMAND quillmere_editor_host_tests --gtest_filter=-${quillmere_screenshot_test})
add_test(NAME quillmere_editor_host_tests.${quillmere_screenshot_test}
    COMMAND quillmere_editor_host_tests --gtest_filter=${quillmere_screenshot_test})
set_tests_properties(quillmere_editor_host_tests quillmere_editor_host_tests.${quillmere_screenshot_test}
    PROPERTIES LABELS "host" RESOURCE_LOCK "plugin_data_folder;x_display")

add_executable(quillmere_editor_windows_tests WindowsPresetNameTests.cpp)
target_link_libraries(quillmere_editor_windows_tests PRIVATE quillmere_shared_code GTest::gtest)
add_test(NAME quillmere_editor_windows_tests COMMAND quillmere_editor_windows_tests)
set_tests_properties(quillmere_editor_windows_tests PROPERTIES LABELS "editor" RESOURCE_LOCK plugin_data_folder)
