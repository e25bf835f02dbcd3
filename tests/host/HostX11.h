#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The X side of a GTK host, as a plug-in meets it. Its error handler ends the process on any X
// error that reaches it, whichever connection the error came on; like a host's, this one goes in
// before any plug-in (or JUCE) opens a display, but it counts the errors instead of ending the
// run, so a check can report the ones that got through. Its own connection destroys windows
// behind the plug-in's back, as a host closing its windows does. Elsewhere than on Linux it
// does nothing.
class HostX11
{
public:
    HostX11()
    {
#if JUCE_LINUX
        if (!library.open ("libX11.so.6"))
            return;

        setErrorHandler = (SetErrorHandler)library.getFunction ("XSetErrorHandler");
        const auto openDisplay = (OpenDisplay)library.getFunction ("XOpenDisplay");
        queryTree = (QueryTree)library.getFunction ("XQueryTree");
        destroyWindow = (WindowRequest)library.getFunction ("XDestroyWindow");
        sync = (Sync)library.getFunction ("XSync");
        xFree = (Free)library.getFunction ("XFree");
        closeDisplay = (CloseDisplay)library.getFunction ("XCloseDisplay");

        if (setErrorHandler == nullptr || openDisplay == nullptr || queryTree == nullptr || destroyWindow == nullptr || sync == nullptr || xFree == nullptr || closeDisplay == nullptr)
            return;

        previous = setErrorHandler (record);
        display = openDisplay (nullptr);
#endif
    }

    ~HostX11()
    {
        if (display != nullptr)
            closeDisplay (display);

        if (setErrorHandler != nullptr)
            setErrorHandler (previous);
    }

    bool isAvailable() const
    {
        return display != nullptr;
    }

    int errorCount() const
    {
        return errors.load();
    }

    juce::String describeLastError() const
    {
        return "error code " + juce::String (lastErrorCode.load()) + ", request code " + juce::String (lastRequestCode.load()) + ", resource 0x" + juce::String::toHexString ((juce::int64)lastResource.load());
    }

    // Destroys the windows directly inside `parent` (and so theirs too); gives how many.
    int destroyChildWindows (unsigned long parent)
    {
        if (display == nullptr || parent == 0)
            return 0;

        unsigned long root = 0, grandParent = 0;
        unsigned long* children = nullptr;
        unsigned int numChildren = 0;

        if (queryTree (display, parent, &root, &grandParent, &children, &numChildren) == 0)
            return 0;

        for (unsigned int i = 0; i < numChildren; ++i)
            destroyWindow (display, children[i]);

        if (children != nullptr)
            xFree (children);

        sync (display, 0);
        return (int)numChildren;
    }

private:
    // Xlib's XErrorEvent, whose layout has not changed since X11R1.
    struct ErrorEvent
    {
        int type;
        void* display;
        unsigned long resourceid;
        unsigned long serial;
        unsigned char errorCode;
        unsigned char requestCode;
        unsigned char minorCode;
    };

    using Handler = int (*) (void*, ErrorEvent*);
    using SetErrorHandler = Handler (*) (Handler);
    using OpenDisplay = void* (*)(const char*);
    using QueryTree = int (*) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
    using WindowRequest = int (*) (void*, unsigned long);
    using Sync = int (*) (void*, int);
    using Free = int (*) (void*);
    using CloseDisplay = int (*) (void*);

    static int record (void*, ErrorEvent* event)
    {
        lastErrorCode = event->errorCode;
        lastRequestCode = event->requestCode;
        lastResource = event->resourceid;
        ++errors;
        return 0;
    }

    inline static std::atomic<int> errors{0};
    inline static std::atomic<int> lastErrorCode{0}, lastRequestCode{0};
    inline static std::atomic<unsigned long> lastResource{0};

    juce::DynamicLibrary library;
    SetErrorHandler setErrorHandler = nullptr;
    Handler previous = nullptr;
    QueryTree queryTree = nullptr;
    WindowRequest destroyWindow = nullptr;
    Sync sync = nullptr;
    Free xFree = nullptr;
    CloseDisplay closeDisplay = nullptr;
    void* display = nullptr;
};
