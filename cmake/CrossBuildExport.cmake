# The Windows cross build cannot run juce_add_plugin, so it takes everything the plug-in's
# shared code is compiled with from here: the JUCE settings of PluginConfig.cmake and the
# plug-in identity that juce_add_plugin derived, exactly as this build uses them; likewise the
# test host's settings.
get_target_property (SYLVARET_JUCEAIDE juce::juceaide IMPORTED_LOCATION)

file (GENERATE OUTPUT ${CMAKE_BINARY_DIR}/cross/SylvaretBuildExport.cmake
    CONTENT "set (SYLVARET_PLUGIN_DEFINITIONS [==[$<JOIN:$<TARGET_PROPERTY:Sylvaret,COMPILE_DEFINITIONS>,\n>]==])
set (SYLVARET_HOST_DEFINITIONS [==[$<JOIN:$<TARGET_PROPERTY:SylvaretHostTest,COMPILE_DEFINITIONS>,\n>]==])
set (SYLVARET_JUCE_MODULES_DIR [==[${JUCE_MODULES_DIR}]==])
set (SYLVARET_JUCEAIDE [==[${SYLVARET_JUCEAIDE}]==])
")
