#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SylvaretProcessor;

namespace ui
{
class Look;

// The motion lanes of the motion page and the motion card over the display; their drawing
// and step editing come with the motion editor's own work.
class MotionLanes final : public juce::Component
{
public:
    explicit MotionLanes (SylvaretProcessor& processor);
    ~MotionLanes() override;

    int selectedBand = -1;
    std::function<void (int)> onSelect;
    SylvaretProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionLanes)
};

class MotionPanel final : public juce::Component
{
public:
    MotionPanel (SylvaretProcessor& processor, Look& look);
    ~MotionPanel() override;

    void setBand (int newBand);

    std::function<void()> onClose;
    SylvaretProcessor& processor;
    Look& look;
    int band = -1;
    int lastStep = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
} // namespace ui
