# The one list of JUCE module settings (modal loops only so tests can pump the message loop): the Linux build passes it to juce_add_plugin's
# shared code, and the Windows cross build writes the same list into its config header,
# so the two builds cannot drift apart.
set (SYLVARET_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

# The test hosts (Linux, and Windows under Wine) load the built plug-in through JUCE's VST3
# hosting; the Windows one gets this list through the same config-header route.
set (SYLVARET_HOST_JUCE_DEFINITIONS
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1)
