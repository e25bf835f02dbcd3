#include "editor/RowBandFill.h"

#include "ImageDifference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int viewWidth = 300, viewHeight = 200;

// The closed fill under a jagged trace, as the display's spectra have them.
juce::Path fillUnderTrace (int seed)
{
    juce::Random random (seed);
    juce::Path path;
    path.startNewSubPath (0.0f, (float)viewHeight);

    for (int i = 0; i <= viewWidth / 2; ++i)
        path.lineTo ((float)(2 * i), 30.0f + 60.0f * (0.5f + 0.4f * std::sin ((float)i * 0.07f)) + 40.0f * random.nextFloat());

    path.lineTo ((float)viewWidth, (float)viewHeight);
    path.closeSubPath();
    return path;
}

struct Case
{
    const char* name;
    juce::ColourGradient gradient;
    float scale;
    juce::Rectangle<int> clip;
};

juce::Image paint (const Case& c, const juce::Path& path, bool banded)
{
    juce::Image image (juce::Image::ARGB, (int)((float)viewWidth * c.scale), (int)((float)viewHeight * c.scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (c.scale));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d1118), 0.0f, 0.0f, juce::Colour (0xff080a0e), 0.0f, (float)viewHeight, false));
    g.fillAll();
    g.reduceClipRegion (c.clip);

    if (banded)
    {
        ui::RowBandFill::fillPath (g, path, c.gradient);
    }
    else
    {
        g.setGradientFill (c.gradient);
        g.fillPath (path);
    }

    return image;
}
} // namespace

// Banded solid fills against JUCE's gradient fill of the same path: the faint fill under the
// display's output spectrum and a steep strong one, at 1x, 2x and a fractional scale (which the
// bands leave to JUCE), whole and through a narrow strip. Each row takes the very colour JUCE's
// table gives it; JUCE's solid filler scales a colour for a partly covered run of pixels with
// one more step than its gradient filler does, so such a run may come out a level off. One
// level of 255 in any channel on an edge pixel is the bound: no one can see it.
TEST (RowBandFill, MatchesJucesGradientFillWithinOneLevel)
{
    const auto brightText = juce::Colour (0xffe6e9ef);
    const auto faint = juce::ColourGradient (brightText.withAlpha (0.06f), 0.0f, 50.0f, brightText.withAlpha (0.0f), 0.0f, 182.0f, false);
    // Steep enough that neighbouring rows differ by several levels: a band a row out shows.
    const auto strong = juce::ColourGradient (juce::Colour (0xffec5a86), 0.0f, 40.0f, juce::Colour (0x104fd6c2), 0.0f, 80.0f, false);
    const juce::Rectangle<int> whole (0, 0, viewWidth, viewHeight), strip (71, 40, 64, 90);

    const Case cases[] = {{"faint 1x", faint, 1.0f, whole}, {"faint 2x", faint, 2.0f, whole}, {"faint 2x strip", faint, 2.0f, strip}, {"faint 1x strip", faint, 1.0f, strip}, {"strong 1x", strong, 1.0f, whole}, {"strong 2x", strong, 2.0f, strip}, {"faint 1.5x", faint, 1.5f, whole}};

    for (const auto& c : cases)
    {
        const auto path = fillUnderTrace (3);
        const auto ours = paint (c, path, true);
        const auto juces = paint (c, path, false);
        EXPECT_LE (editor_testing::largestChannelDifference (ours, juces), 1) << c.name;
    }
}
