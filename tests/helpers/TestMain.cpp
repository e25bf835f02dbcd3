#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// Bare Xvfb has no window manager, so the WM atoms that JUCE looks up without creating do not
// exist, and the first window that goes on screen (a dialog, say) dies with BadAtom. JUCE
// looks them up once, when it first opens the display: they are created before that, on a
// connection that stays open for the whole run.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
#if JUCE_LINUX
        if (!library.open ("libX11.so.6"))
            return;

        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Flush = int (*) (void*);

        const auto openDisplay = (OpenDisplay)library.getFunction ("XOpenDisplay");
        const auto internAtom = (InternAtom)library.getFunction ("XInternAtom");
        const auto flush = (Flush)library.getFunction ("XFlush");

        if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr || (display = openDisplay (nullptr)) == nullptr)
            return;

        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                 "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS"})
            internAtom (display, name, 0);

        flush (display);
#endif
    }

    ~WindowManagerAtoms()
    {
#if JUCE_LINUX
        using CloseDisplay = int (*) (void*);

        if (display != nullptr)
            if (const auto closeDisplay = (CloseDisplay)library.getFunction ("XCloseDisplay"))
                closeDisplay (display);
#endif
    }

private:
    juce::DynamicLibrary library;
    void* display = nullptr;
};
} // namespace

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
