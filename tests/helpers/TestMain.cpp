#include <gtest/gtest.h>

#include "tests/helpers/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

// Every test run gets a private HOME, so nothing reads or writes the user's own settings,
// presets or captures, and the message manager exists for the processor and the editor.
int main (int argc, char** argv)
{
    // ctest runs test processes side by side: a name that is merely free now could be taken by
    // two of them at once, and the first to finish would delete the other's files.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sylvaret-test-home-" + juce::String (getpid()), "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    testing::InitGoogleTest (&argc, argv);

    const WindowManagerAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
