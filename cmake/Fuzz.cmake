# libFuzzer targets for every stored format, built only with -DSYLVARET_FUZZ=ON and Debian's
# clang (packages clang and libclang-rt-14-dev) in a build folder of their own:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSYLVARET_FUZZ=ON
#   cmake --build build-fuzz --target sylvaret_fuzz_seeds
#   build-fuzz/fuzz_host_state build-fuzz/fuzz-corpus/host_state
# The root CMakeLists.txt instruments the plug-in's code and JUCE for them; the tests, the host
# test and the benchmarks are left out of such a build.
set (SYLVARET_FUZZ_TARGETS
    host_state HostStateFuzz
    preset_file PresetFileFuzz
    settings_file SettingsFileFuzz
    capture_file CaptureFileFuzz
    spectrum_text SpectrumTextFuzz)

set (seedFolders)

while (SYLVARET_FUZZ_TARGETS)
    list (POP_FRONT SYLVARET_FUZZ_TARGETS name source)

    add_executable (fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${source}.cpp)
    target_include_directories (fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} $<TARGET_PROPERTY:Sylvaret,INCLUDE_DIRECTORIES>)
    target_compile_definitions (fuzz_${name} PRIVATE $<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>)
    target_link_libraries (fuzz_${name} PRIVATE Sylvaret)
    target_link_options (fuzz_${name} PRIVATE -fsanitize=fuzzer,address)

    list (APPEND seedFolders ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
endwhile()

# The seed corpus: files the plug-in itself saved, written by a small program into
# fuzz-corpus/<target>.
add_executable (fuzz_seed_writer ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/SeedWriter.cpp)
target_include_directories (fuzz_seed_writer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} $<TARGET_PROPERTY:Sylvaret,INCLUDE_DIRECTORIES>)
target_compile_definitions (fuzz_seed_writer PRIVATE $<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>)
target_link_libraries (fuzz_seed_writer PRIVATE Sylvaret)
target_link_options (fuzz_seed_writer PRIVATE -fsanitize=address)

add_custom_target (sylvaret_fuzz_seeds
    COMMAND fuzz_seed_writer ${CMAKE_BINARY_DIR}/fuzz-corpus
    DEPENDS fuzz_seed_writer fuzz_host_state fuzz_preset_file fuzz_settings_file fuzz_capture_file fuzz_spectrum_text
    COMMENT "Writing the fuzz seed corpus"
    VERBATIM)
