/*
 * Checks the help overlay by painting it to an image and sampling one pixel per row against the
 * colour of the page the row explains, and by searching the row texts for the command key of the
 * platform being built for.
 */
#include "editor/HelpOverlay.h"

#include "EditorTestHelpers.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
TEST (HelpOverlay, RowDotsTakeTheColoursOfThePagesTheyExplain)
{
    PreparedProcessor host;
    SylvaretEditor editor (host.processor);
    auto& overlay = editor.mainView.helpOverlay;
    overlay.setVisible (true);

    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);

    // Delay has no dot of its own: its row shares the Width colour.
    const int kinds[] = {-1, -1, 0, 1, 2, 3, 4, 6, 7, 8, -1};
    // Stops the test on a mismatch, since the loop and the text checks index the rows.
    ASSERT_EQ (ui::helpRows.size(), std::size (kinds));

    for (int i = 0; i < (int)std::size (kinds); ++i)
    {
        EXPECT_EQ (ui::helpRows[(size_t)i].kind, kinds[i]);

        const auto expected = kinds[i] < 0 ? juce::Colour (ui::palette::brightText) : ui::kindColour (kinds[i]);
        // Rows are 40 pixels apart, so row 0 is sampled at y 76 and row 10 at y 476. The match is
        // exact, so a change of layout moves these points.
        EXPECT_EQ (image.getPixelAt (37, 66 + 40 * i + 10), expected) << "row " << i;
    }

    EXPECT_TRUE (juce::String (ui::helpRows[6].text).startsWith ("WIDTH: the region's side level"));
    EXPECT_TRUE (juce::String (ui::helpRows[10].text).endsWith ("MATCH (EQ tab)."));
}
// The keys are named as this platform names its command key.
TEST (HelpOverlay, NamesThisPlatformsCommandKey)
{
    const juce::String row (ui::helpRows[1].text);
#if JUCE_MAC
    const juce::String key ("Cmd"), other ("Ctrl");
#else
    const juce::String key ("Ctrl"), other ("Cmd");
#endif

    EXPECT_TRUE (row.contains (key + " = frequency only")) << row;
    EXPECT_TRUE (row.contains (key + "+A: all")) << row;
    // Also catches a text that names both keys.
    EXPECT_FALSE (row.contains (other)) << row;
}
} // namespace
