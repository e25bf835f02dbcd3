#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SylvaretProcessor;

namespace ui
{
class Look;

// The band card shown over the bottom of the display; its controls come with the band
// panel's own work.
class NodePanel final : public juce::Component
{
public:
    NodePanel (SylvaretProcessor& processor, Look& look);
    ~NodePanel() override;

    void setBand (int newBand);
    void refreshTypeDependent();

    std::function<void()> onDelete;
    std::function<void()> onClose;
    SylvaretProcessor& processor;
    Look& look;
    int band = -1;
    int kind = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodePanel)
};
} // namespace ui
