# Every .cpp of the plug-in's own code, compiled once into the shared-code library that the
# VST3 target, the tests, the benchmarks and the Windows cross build all use.
file (GLOB_RECURSE SYLVARET_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/../engine/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../processor/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../editor/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../presets/*.cpp)
list (SORT SYLVARET_SOURCES)

file (GLOB SYLVARET_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/../resources/*.ttf
    ${CMAKE_CURRENT_LIST_DIR}/../resources/*.png)
list (SORT SYLVARET_RESOURCE_FILES)
