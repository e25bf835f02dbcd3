#pragma once

#include <atomic>

namespace Steinberg
{
class FUnknown;
}

// Tells a VST3 host that the plug-in moved to another program of its own accord (the editor's
// preset menu and arrows). JUCE's client moves the host's program parameter, but hosts that keep
// their own idea of the current program (Ardour's preset record, saved with the session and
// selected again on reopening) learn of it only through the unit handler's program-list notice.
class HostProgramNotifier final
{
public:
    // The host's component handler as JUCE's client hands it over; null when there is none.
    void setComponentHandler (Steinberg::FUnknown* handler) noexcept { componentHandler = handler; }

    // Message thread. False when no host takes the notice.
    bool notifyProgramChanged (int program) const;

private:
    std::atomic<Steinberg::FUnknown*> componentHandler{nullptr};
};
