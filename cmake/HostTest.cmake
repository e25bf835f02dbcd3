# Host-level tests: a small VST3 host loads the built bundle through JUCE's own hosting, as a
# DAW does. It links the JUCE modules itself (with VST3 hosting on), never the plug-in's shared
# code, so it sees only what a host sees. The Windows bundle gets the same checks under Wine
# when the cross build (scripts/build-windows.sh) is there.
juce_add_console_app (SylvaretHostTest PRODUCT_NAME "SylvaretHostTest")
target_sources (SylvaretHostTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/HostChecks.cpp)
target_include_directories (SylvaretHostTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions (SylvaretHostTest PRIVATE ${SYLVARET_HOST_JUCE_DEFINITIONS})
target_link_libraries (SylvaretHostTest PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
add_dependencies (SylvaretHostTest Sylvaret_VST3)

set (SYLVARET_LINUX_BUNDLE "${CMAKE_BINARY_DIR}/Sylvaret_artefacts/$<CONFIG>/VST3/Tessvale SYLVARET.vst3")
set (SYLVARET_STATE_EXCHANGE ${CMAKE_BINARY_DIR}/Testing/state-exchange)

# Starts with an empty exchange folder, so a state read back is always this run's.
add_test (NAME host.prepare_state_exchange
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SYLVARET_STATE_EXCHANGE})
set_tests_properties (host.prepare_state_exchange PROPERTIES FIXTURES_SETUP state_exchange)

add_test (NAME host.linux
    COMMAND SylvaretHostTest --plugin ${SYLVARET_LINUX_BUNDLE} --platform linux
        --exchange ${SYLVARET_STATE_EXCHANGE} --write-state)
set_tests_properties (host.linux PROPERTIES
    TIMEOUT 300
    FIXTURES_REQUIRED state_exchange
    FIXTURES_SETUP linux_state)

find_program (SYLVARET_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program (SYLVARET_WINE wine)
find_program (SYLVARET_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)

if (SYLVARET_MINGW_CXX AND SYLVARET_WINE AND SYLVARET_MINGW_OBJDUMP)
    set (SYLVARET_WINDOWS_BUILD_DIR ${CMAKE_CURRENT_SOURCE_DIR}/build-windows CACHE PATH "The Windows cross build that the Wine tests use")
    set (windowsBundle "${SYLVARET_WINDOWS_BUILD_DIR}/Sylvaret_artefacts/Release/VST3/Tessvale SYLVARET.vst3")
    set (windowsDll "${windowsBundle}/Contents/x86_64-win/Tessvale SYLVARET.vst3")
    set (windowsHost ${SYLVARET_WINDOWS_BUILD_DIR}/SylvaretHostTest.exe)
    set (runWine ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/run-wine.sh)

    # Without a Windows build these report as skipped; scripts/test.sh builds it and requires them.
    add_test (NAME host.windows_exports
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/check-exports.sh ${SYLVARET_MINGW_OBJDUMP} ${windowsDll})
    set_tests_properties (host.windows_exports PROPERTIES SKIP_RETURN_CODE 77)

    # Headless: no display for everything but the editor.
    add_test (NAME host.windows
        COMMAND ${runWine} --headless ${SYLVARET_WINDOWS_BUILD_DIR} ${windowsHost}
            --plugin ${windowsDll} --platform windows --exchange ${SYLVARET_STATE_EXCHANGE}
            --write-state --read-state linux --no-editor)
    set_tests_properties (host.windows PROPERTIES
        TIMEOUT 300
        FIXTURES_REQUIRED "state_exchange;linux_state"
        FIXTURES_SETUP windows_state
        RESOURCE_LOCK wine
        SKIP_RETURN_CODE 77)

    add_test (NAME host.windows_editor
        COMMAND ${runWine} --display ${SYLVARET_WINDOWS_BUILD_DIR} ${windowsHost}
            --plugin ${windowsDll} --platform windows --editor-only)
    set_tests_properties (host.windows_editor PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine SKIP_RETURN_CODE 77)

    add_test (NAME host.linux_reads_windows_state
        COMMAND SylvaretHostTest --plugin ${SYLVARET_LINUX_BUNDLE} --platform linux
            --exchange ${SYLVARET_STATE_EXCHANGE} --read-state windows --foreign-state-only)
    set_tests_properties (host.linux_reads_windows_state PROPERTIES
        TIMEOUT 300
        FIXTURES_REQUIRED "state_exchange;windows_state"
        SKIP_RETURN_CODE 77)
endif()

# SYLVARET in a real DAW: Debian's Ardour 7 driven headless through ardour7-lua (Dummy backend)
# in a HOME of its own. Each Ardour run has a time limit, so a deadlock fails the test instead of
# stalling it. Reports 77 (skipped) when Ardour is not installed. Alone:
#   ctest --test-dir build -R host.ardour --output-on-failure
find_package (Python3 COMPONENTS Interpreter)

if (Python3_Interpreter_FOUND)
    add_test (NAME host.ardour
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/ardour/run-ardour-test.py
            --bundle ${SYLVARET_LINUX_BUNDLE} --work ${CMAKE_BINARY_DIR}/Testing/ardour)
    # Four slots keep the rest of a parallel run from starving Ardour's threads, whose timing the
    # hangs depend on.
    set_tests_properties (host.ardour PROPERTIES TIMEOUT 1500 PROCESSORS 4 SKIP_RETURN_CODE 77)

    # The editor opened and closed 50 times in Ardour's GUI under Xvfb while the transport rolls:
    # about 100 s, alone on the machine. -DSYLVARET_ARDOUR_GUI_TEST=OFF leaves it out.
    option (SYLVARET_ARDOUR_GUI_TEST "Register host.ardour_editor (Ardour's GUI under Xvfb)" ON)
    if (SYLVARET_ARDOUR_GUI_TEST)
        add_test (NAME host.ardour_editor
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/ardour/editor-reopen-loop.py
                --bundle ${SYLVARET_LINUX_BUNDLE} --work ${CMAKE_BINARY_DIR}/Testing/ardour-editor)
        set_tests_properties (host.ardour_editor PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
    endif()
else()
    message (STATUS "No Python 3: host.ardour is not registered")
endif()
