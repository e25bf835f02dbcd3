#include "editor/Widgets.h"

#include "processor/SylvaretProcessor.h"

namespace ui
{
Knob::Knob (const juce::String& caption, bool bipolar, juce::Colour accent)
    : name (caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (3.8327432f, 8.733627f, true);
    slider.getProperties().set ("bipolar", bipolar);
    slider.getProperties().set ("accent", (juce::int64)accent.getARGB());
    slider.setMouseDragSensitivity (240);
    slider.setVelocityBasedMode (false);
    slider.onValueChange = [this]
    { repaint(); };
    addAndMakeVisible (slider);
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::resized()
{
    const auto side = std::max (0, std::min (getWidth(), getHeight() - 15));
    slider.setBounds ((getWidth() - side) / 2, 0, side, side);
}

Segmented::Segmented (const juce::StringArray& optionList)
    : options (optionList)
{
}

Segmented::~Segmented() = default;

Bars::Bars() = default;
Bars::~Bars() = default;

Meter::Meter() = default;
Meter::~Meter() = default;

Pill::Pill (const juce::String& buttonText, bool status)
    : juce::TextButton (buttonText)
{
    setClickingTogglesState (true);
    getProperties().set ("status", status);
}

Pill::~Pill()
{
    attachment.reset();
}
} // namespace ui

namespace tessvale
{
FavouriteStar::FavouriteStar (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

void FavouriteStar::paintButton (juce::Graphics&, bool, bool)
{
}
} // namespace tessvale
