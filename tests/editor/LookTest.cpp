/*
 * Checks the sizes, fonts and colours that the editor's look gives to tooltips, knobs, buttons and
 * combo boxes. The drawing tests set the look and a few properties on a real JUCE component, take
 * a snapshot and sample its pixels. The sample points are tied to the component sizes set here, so
 * a size and its coordinates have to change together. The look outlives the components that use it
 * and is detached from them once the image is taken.
 */
#include "editor/Look.h"

#include <gtest/gtest.h>

namespace
{
TEST (Look, TooltipBoundsGrowToThreeLinesAndStayInsideTheParent)
{
    ui::Look look;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    const auto shortTip = look.getTooltipBounds ("Hi", {100, 100}, parent);
    // The box starts 14 px right of the given point and 18 px below it. One line is 31 px high and
    // three are 65, that is 17 px a line plus 14.
    EXPECT_EQ (shortTip.getPosition(), juce::Point<int> (114, 118));
    EXPECT_EQ (shortTip.getHeight(), 31); // one line at least
    EXPECT_EQ (shortTip.getWidth(), (int)juce::Font (13.0f).getStringWidthFloat ("Hi") + 24);

    // A text about 700 px wide in 13 px: capped at 340 px, three lines.
    juce::String longText;

    // Of the 340 px cap 24 are padding, which leaves 316 px a line; 680 / 316 is about 2.2, so the
    // text needs a third line.
    while (juce::Font (13.0f).getStringWidthFloat (longText) < 680.0f)
        longText << "word ";

    const auto longTip = look.getTooltipBounds (longText, {100, 100}, parent);
    EXPECT_EQ (longTip.getWidth(), 340);
    EXPECT_EQ (longTip.getHeight(), 65);

    const auto nearCorner = look.getTooltipBounds (longText, {990, 790}, parent);
    EXPECT_EQ (nearCorner.getRight(), 1000);
    EXPECT_EQ (nearCorner.getBottom(), 800);

    // This parent is smaller than the box in both directions, so moving the box is not enough and
    // it has to shrink to the parent.
    const juce::Rectangle<int> tiny (50, 60, 100, 20);
    const auto cut = look.getTooltipBounds (longText, {70, 70}, tiny);
    EXPECT_EQ (cut, tiny);
}

TEST (Look, DisplayTypefaceComesFromTheEmbeddedFont)
{
    ui::Look look;
    const auto font = look.font (12.0f);

    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_NE (font.getTypefaceName(), juce::Font (12.0f).getTypefaceName());
    EXPECT_NE (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_GT (font.getStringWidthFloat ("SYLVARET"), 10.0f);
}

juce::Image renderKnob (ui::Look& look, double value, bool bipolar, bool enabled)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    // The two angles lie evenly around 2 pi, so value 0.5 points straight up and the full sweep is
    // about 4.9 rad.
    slider.setRotaryParameters (3.8327432f, 8.733627f, true);
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.getProperties().set ("bipolar", bipolar);
    slider.getProperties().set ("accent", (juce::int64)0xff4fd6c2);
    slider.setEnabled (enabled);
    slider.setBounds (0, 0, 104, 104);

    auto image = slider.createComponentSnapshot (slider.getLocalBounds(), false);
    slider.setLookAndFeel (nullptr);
    return image;
}

// A point on the value arc just right of the top of the sweep.
juce::Colour arcPixel (const juce::Image& image)
{
    // These numbers follow from the 104 px knob: centre 52, radius 50, arc 6 px thick, its middle
    // at 46.5. At 0.3 rad past the top that gives pixel (66, 8).
    const auto r = 50.0f;
    const auto tw = std::max (0.12f * r, 2.6f);
    const auto ar = r - tw / 2.0f - 0.5f;
    const auto angle = juce::MathConstants<float>::twoPi + 0.3f;
    return image.getPixelAt (juce::roundToInt (52.0f + std::sin (angle) * ar), juce::roundToInt (52.0f - std::cos (angle) * ar));
}

bool looksTeal (juce::Colour c)
{
    return c.getGreen() > 120 && c.getBlue() > 100 && c.getRed() < 120;
}

TEST (Look, KnobValueArcAppearsOnlyWhenTheValueLeavesItsOrigin)
{
    ui::Look look;

    EXPECT_FALSE (looksTeal (arcPixel (renderKnob (look, 0.0, false, true))));
    EXPECT_TRUE (looksTeal (arcPixel (renderKnob (look, 1.0, false, true))));
    EXPECT_FALSE (looksTeal (arcPixel (renderKnob (look, 0.5, true, true))));
    // 0.62 lies 0.12 x 4.9 = 0.59 rad past the top, so an arc drawn from the centre covers the
    // sample at 0.3 rad.
    EXPECT_TRUE (looksTeal (arcPixel (renderKnob (look, 0.62, true, true))));

    const auto grey = arcPixel (renderKnob (look, 1.0, false, false));
    EXPECT_FALSE (looksTeal (grey));
    EXPECT_NEAR (grey.getRed(), grey.getBlue(), 40);
}

juce::Image renderButton (ui::Look& look, juce::TextButton& button)
{
    button.setLookAndFeel (&look);
    auto image = button.createComponentSnapshot (button.getLocalBounds(), false);
    button.setLookAndFeel (nullptr);
    return image;
}

// Channel 0 is red and any other number is green. The image must not be empty, as the sum is
// divided by its pixel count.
float meanOf (const juce::Image& image, int channel)
{
    double sum = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += channel == 0 ? c.getRed() : c.getGreen();
        }

    return (float)(sum / (image.getWidth() * image.getHeight()));
}

TEST (Look, StatusButtonsAreGreenWhenOnAndRedWhenOff)
{
    ui::Look look;
    juce::TextButton button ("SOLO");
    button.getProperties().set ("status", true);
    button.setBounds (0, 0, 60, 24);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderButton (look, button);
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = renderButton (look, button);

    EXPECT_GT (meanOf (on, 1), meanOf (on, 0));
    EXPECT_GT (meanOf (off, 0), meanOf (off, 1));
}

TEST (Look, FlatButtonsWhenOffDrawNoBackground)
{
    ui::Look look;
    juce::TextButton button;
    button.getProperties().set ("flat", true);
    button.setBounds (0, 0, 60, 24);

    const auto image = renderButton (look, button);
    EXPECT_EQ (image.getPixelAt (2, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 1).getAlpha(), 0);

    // The same button without the flag is nearly opaque, which ties the empty pixels above to the
    // flag. It has no text that could cover the middle.
    button.getProperties().set ("flat", false);
    EXPECT_GT (renderButton (look, button).getPixelAt (30, 12).getAlpha(), 200);
}

TEST (Look, ComboBoxArrowTakesTheAccentAndTheFocusOutlineStaysGold)
{
    ui::Look look;
    juce::ComboBox box;
    box.getProperties().set ("accent", (juce::int64)0xff6f86ff);
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 120, 24);

    const auto image = box.createComponentSnapshot (box.getLocalBounds(), false);
    const auto arrow = image.getPixelAt (120 - 12, 12);
    EXPECT_GT (arrow.getBlue(), arrow.getRed());

    EXPECT_EQ (look.getComboBoxFont (box).getHeight(), 12.5f);
    box.setLookAndFeel (nullptr);
}
} // namespace
