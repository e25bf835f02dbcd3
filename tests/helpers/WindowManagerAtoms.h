#pragma once

#include <juce_core/juce_core.h>

// Bare Xvfb has no window manager, so the WM atoms that JUCE looks up without creating do not
// exist, and the first window that goes on screen (a dialog, say) dies with BadAtom. JUCE
// looks them up once, when it first opens the display: they are created before that, on a
// connection that stays open for the whole run. Elsewhere this does nothing.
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
