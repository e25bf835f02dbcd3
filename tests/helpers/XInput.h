/*
 * Loads libX11 and libXtst at run time, looks up the calls it needs and opens its own connection
 * to the X server, so no X header is included and nothing is linked against them. The connection
 * pointer doubles as the sign of success: it is set only once every lookup has succeeded, and
 * isAvailable() reports it. Check that before calling the input and window methods, which use the
 * looked-up pointers unguarded. Each input method queues its fake events and then syncs, so the
 * server has handled them by the time it returns. The host window is created on first use and kept
 * until the destructor.
 */
#pragma once

#include <juce_core/juce_core.h>

// Keys and clicks as a person makes them, through the X server's XTest extension: they go to
// whatever window holds the keyboard focus or lies under the pointer, never straight to a
// component. It also stands in for a host: a window of its own that can take the keyboard, as
// a host's window does when a plug-in's menu closes. Elsewhere than on Linux, or without XTest,
// isAvailable() is false.
class XInput
{
public:
    XInput()
    {
#if JUCE_LINUX
        // Each early return here leaves display null, so isAvailable() stays false and the
        // destructor has nothing to undo.
        if (!x11.open ("libX11.so.6") || !xtst.open ("libXtst.so.6"))
            return;

        const auto openDisplay = (OpenDisplay)x11.getFunction ("XOpenDisplay");
        closeDisplay = (CloseDisplay)x11.getFunction ("XCloseDisplay");
        sync = (Sync)x11.getFunction ("XSync");
        stringToKeysym = (StringToKeysym)x11.getFunction ("XStringToKeysym");
        keysymToKeycode = (KeysymToKeycode)x11.getFunction ("XKeysymToKeycode");
        createSimpleWindow = (CreateSimpleWindow)x11.getFunction ("XCreateSimpleWindow");
        defaultRootWindow = (DefaultRootWindow)x11.getFunction ("XDefaultRootWindow");
        mapWindow = (WindowRequest)x11.getFunction ("XMapWindow");
        destroyWindow = (WindowRequest)x11.getFunction ("XDestroyWindow");
        setInputFocus = (SetInputFocus)x11.getFunction ("XSetInputFocus");
        getInputFocus = (GetInputFocus)x11.getFunction ("XGetInputFocus");
        fakeKey = (FakeKey)xtst.getFunction ("XTestFakeKeyEvent");
        fakeButton = (FakeButton)xtst.getFunction ("XTestFakeButtonEvent");
        fakeMotion = (FakeMotion)xtst.getFunction ("XTestFakeMotionEvent");

        if (openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr || stringToKeysym == nullptr || keysymToKeycode == nullptr || createSimpleWindow == nullptr || defaultRootWindow == nullptr || mapWindow == nullptr || destroyWindow == nullptr || setInputFocus == nullptr || getInputFocus == nullptr || fakeKey == nullptr || fakeButton == nullptr || fakeMotion == nullptr)
            return;

        // A null name selects the server in the DISPLAY environment variable; if that can't be
        // opened the result is null, which again means unavailable.
        display = openDisplay (nullptr);
#endif
    }

    ~XInput()
    {
        if (display == nullptr)
            return;

        if (hostWindow != 0)
            destroyWindow (display, hostWindow);

        // The zero keeps queued events rather than discarding them. The libraries are members, so
        // they unload only after this body has run and closeDisplay is still valid here.
        sync (display, 0);
        closeDisplay (display);
    }

    bool isAvailable() const
    {
        return display != nullptr;
    }

    // Presses the keys in order and lets them go in reverse: {"Control_L", "z"} is Ctrl+Z.
    void pressKeys (const juce::StringArray& keysymNames)
    {
        for (const auto& name : keysymNames)
            fakeKey (display, keycodeOf (name), 1, 0);

        // Walks down from the last index: two keys are released as 1, then 0. An empty list skips
        // both loops.
        for (int i = keysymNames.size(); --i >= 0;)
            fakeKey (display, keycodeOf (keysymNames[i]), 0, 0);

        sync (display, 0);
    }

    // Lower-case letters, digits and spaces.
    void type (const juce::String& text)
    {
        // Each character is pressed and released before the next. A space needs its keysym name,
        // while letters and digits are their own names; no Shift is added, so a capital would
        // press just its plain key.
        for (const auto c : text)
            pressKeys ({c == ' ' ? juce::String ("space") : juce::String::charToString (c)});
    }

    void moveTo (juce::Point<int> screenPosition)
    {
        // Screen -1 means the one the pointer is already on; the final 0 asks for no delay.
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        sync (display, 0);
    }

    // Leaves the button down until release(), so moveTo() calls in between make a drag.
    void press (juce::Point<int> screenPosition, unsigned int button = 1)
    {
        moveTo (screenPosition);
        fakeButton (display, button, 1, 0);
        sync (display, 0);
    }

    void release (unsigned int button = 1)
    {
        fakeButton (display, button, 0, 0);
        sync (display, 0);
    }

    void click (juce::Point<int> screenPosition, unsigned int button = 1)
    {
        moveTo (screenPosition);
        fakeButton (display, button, 1, 0);
        fakeButton (display, button, 0, 0);
        sync (display, 0);
    }

    // A window of the "host" beside the plug-in's, which can take the keyboard away from it.
    void showHostWindow()
    {
        if (hostWindow != 0)
            return;

        // Asks for a 200 by 100 window at (1300, 900), without a border.
        hostWindow = createSimpleWindow (display, defaultRootWindow (display), 1300, 900, 200, 100, 0, 0, 0);
        mapWindow (display, hostWindow);
        sync (display, 0);
    }

    void giveKeyboardToHost()
    {
        showHostWindow();
        // The last 0 is X's CurrentTime.
        setInputFocus (display, hostWindow, revertToParent, 0);
        sync (display, 0);
    }

    unsigned long focusedWindow()
    {
        unsigned long window = 0;
        int revert = 0;
        // This request waits for the server's reply, so it needs no sync.
        getInputFocus (display, &window, &revert);
        return window;
    }

private:
    unsigned char keycodeOf (const juce::String& keysymName)
    {
        // A name X doesn't know becomes keysym 0.
        return keysymToKeycode (display, stringToKeysym (keysymName.toRawUTF8()));
    }

    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using Sync = int (*) (void*, int);
    using StringToKeysym = unsigned long (*) (const char*);
    using KeysymToKeycode = unsigned char (*) (void*, unsigned long);
    using CreateSimpleWindow = unsigned long (*) (void*, unsigned long, int, int, unsigned int, unsigned int, unsigned int, unsigned long, unsigned long);
    using DefaultRootWindow = unsigned long (*) (void*);
    using WindowRequest = int (*) (void*, unsigned long);
    using SetInputFocus = int (*) (void*, unsigned long, int, unsigned long);
    using GetInputFocus = int (*) (void*, unsigned long*, int*);
    using FakeKey = int (*) (void*, unsigned int, int, unsigned long);
    using FakeButton = int (*) (void*, unsigned int, int, unsigned long);
    using FakeMotion = int (*) (void*, int, int, int, unsigned long);

    // X's RevertToParent: if the focused window stops being viewable, focus passes to its parent.
    static constexpr int revertToParent = 2;

    juce::DynamicLibrary x11, xtst;
    void* display = nullptr;
    // Zero means not created yet, as X never gives a window that id.
    unsigned long hostWindow = 0;

    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    StringToKeysym stringToKeysym = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    CreateSimpleWindow createSimpleWindow = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    WindowRequest mapWindow = nullptr, destroyWindow = nullptr;
    SetInputFocus setInputFocus = nullptr;
    GetInputFocus getInputFocus = nullptr;
    FakeKey fakeKey = nullptr;
    FakeButton fakeButton = nullptr;
    FakeMotion fakeMotion = nullptr;
};
