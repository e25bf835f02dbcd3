find_package (benchmark REQUIRED)

file (GLOB SYLVARET_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)

add_executable (SylvaretBench ${SYLVARET_BENCH_SOURCES})
target_include_directories (SylvaretBench PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}
    $<TARGET_PROPERTY:Sylvaret,INCLUDE_DIRECTORIES>)
target_compile_definitions (SylvaretBench PRIVATE $<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>)
target_link_libraries (SylvaretBench PRIVATE Sylvaret benchmark::benchmark benchmark::benchmark_main)
