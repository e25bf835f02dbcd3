enable_testing()
find_package (GTest REQUIRED)
include (GoogleTest)

file (GLOB_RECURSE SYLVARET_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)
list (REMOVE_DUPLICATES SYLVARET_TEST_SOURCES)

add_executable (SylvaretTests ${SYLVARET_TEST_SOURCES})
target_include_directories (SylvaretTests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}
    $<TARGET_PROPERTY:Sylvaret,INCLUDE_DIRECTORIES>)
target_compile_definitions (SylvaretTests PRIVATE
    $<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>
    SYLVARET_VST3_PATH="$<TARGET_FILE:Sylvaret_VST3>")
target_link_libraries (SylvaretTests PRIVATE Sylvaret GTest::gtest GTest::gmock)
add_dependencies (SylvaretTests Sylvaret_VST3)
# The allocation counter sees malloc and free called directly by JUCE and by our own code.
target_link_options (SylvaretTests PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free)

# Tests create editors and windows; each ctest run gets its own process. The ones that drive
# an editor on screen through the X server's pointer and keyboard run alone: every window on
# the display shares those.
gtest_discover_tests (SylvaretTests DISCOVERY_TIMEOUT 120 TEST_FILTER "-EditorOnScreen.*" PROPERTIES TIMEOUT 300)
gtest_discover_tests (SylvaretTests DISCOVERY_TIMEOUT 120 TEST_FILTER "EditorOnScreen.*" PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
