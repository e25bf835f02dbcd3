enable_testing()
find_package (GTest REQUIRED)
include (GoogleTest)

file (GLOB_RECURSE SYLVARET_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)

add_executable (SylvaretTests ${SYLVARET_TEST_SOURCES})
target_include_directories (SylvaretTests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}
    $<TARGET_PROPERTY:Sylvaret,INCLUDE_DIRECTORIES>)
target_compile_definitions (SylvaretTests PRIVATE
    $<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>
    SYLVARET_VST3_PATH="$<TARGET_FILE:Sylvaret_VST3>")
target_link_libraries (SylvaretTests PRIVATE Sylvaret GTest::gtest GTest::gmock)
add_dependencies (SylvaretTests Sylvaret_VST3)

# Tests create editors and windows; each ctest run gets its own process.
gtest_discover_tests (SylvaretTests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
