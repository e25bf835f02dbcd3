/*
 * Checks how the editor's window sizes, scales and paints its 1180 by 720 main view, and how it
 * behaves as it is opened and closed. Each test prepares its own processor first and builds the
 * editor on it, so the editor is destroyed before the processor it refers to. The layout tests
 * resize the window, then map design points through the main view's transform or read pixels from
 * a snapshot. The last tests cover state that outlives one editor and editors opened beside a
 * running audio thread.
 */
#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
TEST (EditorShell, OpensAtTheDesignSizeWithTheMainViewUnscaled)
{
    PreparedProcessor host;
    // The caller owns the editor that createEditor returns. The cast to a reference throws if it
    // is of another type, which fails the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor.createEditor());
    auto& shell = dynamic_cast<SylvaretEditor&> (*editor);

    EXPECT_EQ (shell.getWidth(), 1180);
    EXPECT_EQ (shell.getHeight(), 720);
    EXPECT_TRUE (shell.isResizable());
    EXPECT_EQ (shell.mainView.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    EXPECT_TRUE (shell.mainView.getTransform().isIdentity());
}

TEST (EditorShell, SizesAreClampedAndKeepTheAspect)
{
    PreparedProcessor host;
    SylvaretEditor shell (host.processor);

    // A requested window size and the size the window must end up with.
    struct Case
    {
        int w, h, expectedW, expectedH;
    };

    // The limits are 0.7 and 2 times the design size: 400x300 grows to 826x504, and 4000x3000
    // shrinks to 2360x1440. The last two requests are within the limits and on the aspect, so they
    // must come through unchanged.
    const Case cases[] = {{400, 300, 826, 504}, {4000, 3000, 2360, 1440}, {1770, 1080, 1770, 1080}, {826, 504, 826, 504}};

    for (const auto& c : cases)
    {
        // This applies the editor's size limits; a plain setSize would take the requested size as
        // it is.
        shell.setBoundsConstrained ({0, 0, c.w, c.h});
        EXPECT_EQ (shell.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (shell.getHeight(), c.expectedH) << c.w << "x" << c.h;

        const auto scale = (float)shell.getWidth() / 1180.0f;
        // The design's far corner must land on the window's far corner. At 826 wide the scale is
        // 0.7, so (1180, 720) maps to (826, 504).
        const auto corner = juce::Point<float> (1180.0f, 720.0f).transformedBy (shell.mainView.getTransform());
        EXPECT_NEAR (corner.x, 1180.0f * scale, 1e-3f);
        EXPECT_NEAR (corner.y, 720.0f * scale, 1e-3f);
        // The view's own bounds stay at the design size whatever the window does; only its
        // transform changes.
        EXPECT_EQ (shell.mainView.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    }

    EXPECT_NEAR (shell.getConstrainer()->getFixedAspectRatio(), 1180.0 / 720.0, 1e-12);
}

TEST (EditorShell, WindowPositionsReachTheMainViewInDesignUnits)
{
    PreparedProcessor host;
    SylvaretEditor shell (host.processor);
    shell.setBoundsConstrained ({0, 0, 2360, 1440});

    // The window is twice the design size here, so window point (600, 300) is design point (300,
    // 150).
    const auto inView = shell.mainView.getLocalPoint (&shell, juce::Point<float> (600.0f, 300.0f));
    EXPECT_NEAR (inView.x, 300.0f, 1e-3f);
    EXPECT_NEAR (inView.y, 150.0f, 1e-3f);

    shell.setBoundsConstrained ({0, 0, 826, 504});
    // At a scale of 0.7 the mapping goes the other way: 70 / 0.7 = 100 and 35 / 0.7 = 50.
    const auto small = shell.mainView.getLocalPoint (&shell, juce::Point<float> (70.0f, 35.0f));
    EXPECT_NEAR (small.x, 100.0f, 1e-3f);
    EXPECT_NEAR (small.y, 50.0f, 1e-3f);
}

TEST (EditorShell, PaintsTheBackgroundOutsideTheScaledView)
{
    PreparedProcessor host;
    SylvaretEditor shell (host.processor);
    shell.setSize (1180, 900); // a host imposing a taller window than the aspect allows

    // At 1180 wide the view stays unscaled and ends at row 720. The snapshot starts at row 850, so
    // the pixel read is row 870 of the window, well below the view.
    const auto image = shell.createComponentSnapshot ({0, 850, 100, 40}, true);
    EXPECT_EQ (image.getPixelAt (50, 20), juce::Colour (0xff0a0d12));
}

// A host may force a window off the design's aspect. The whole view then fits, scaled by the
// tighter of the two ratios, and the spare strip lies beside or below it.
TEST (EditorShell, AWindowOffTheAspectShowsTheWholeViewWithTheStripBesideOrBelow)
{
    PreparedProcessor host;
    SylvaretEditor shell (host.processor);

    struct Case
    {
        int w, h;
        float scale;
        bool stripBeside;
    };

    // The tighter ratio decides. 2000x900 allows 1.69 across but only 1.25 down, so the view is
    // 1475x900 and the strip lies to its right. 900x1000 allows 0.76 across and 1.39 down, so the
    // strip lies below.
    const Case cases[] = {{1400, 720, 1.0f, true}, {1180, 900, 1.0f, false}, {2000, 900, 1.25f, true}, {900, 1000, 900.0f / 1180.0f, false}};

    for (const auto& c : cases)
    {
        // setSize goes past the size limits and the fixed aspect, which is how these shapes can
        // come about at all.
        shell.setSize (c.w, c.h);

        const auto corner = juce::Point<float> (1180.0f, 720.0f).transformedBy (shell.mainView.getTransform());
        EXPECT_NEAR (corner.x, 1180.0f * c.scale, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR (corner.y, 720.0f * c.scale, 1e-3f) << c.w << "x" << c.h;
        EXPECT_LE (corner.x, (float)c.w + 1e-3f);
        EXPECT_LE (corner.y, (float)c.h + 1e-3f);

        // The view's own bottom-right corner (the output panel's edge) is on screen, and the
        // strip past it shows the editor's background.
        const auto image = shell.createComponentSnapshot (shell.getLocalBounds(), true);
        // This point is 20 design units in from the corner both ways. At a scale of 1.25 it is
        // window pixel (1450, 875).
        const auto panelCorner = juce::Point<float> (1160.0f, 700.0f).transformedBy (shell.mainView.getTransform()).toInt();
        EXPECT_NE (image.getPixelAt (panelCorner.x, panelCorner.y), juce::Colour (0xff0a0d12)) << c.w << "x" << c.h;

        // The sample is two pixels in from the far edge, halfway along it, which is clear of the
        // window's bottom-right corner.
        const auto strip = c.stripBeside ? juce::Point<int> (c.w - 2, c.h / 2) : juce::Point<int> (c.w / 2, c.h - 2);
        EXPECT_EQ (image.getPixelAt (strip.x, strip.y), juce::Colour (0xff0a0d12)) << c.w << "x" << c.h;
    }
}

// The window's corner grip shares the corner with the output panel: at every size the panel's
// pixels (its rounded corner included) stay as they are without the grip, and the grip shows.
TEST (EditorShell, TheCornerGripLeavesTheOutputPanelUntouched)
{
    PreparedProcessor host;
    SylvaretEditor shell (host.processor);

    juce::Component* grip = nullptr;

    // The grip is a child of the editor itself, not of the main view, and is found by its type.
    for (auto* child : shell.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            grip = child;

    ASSERT_NE (grip, nullptr);

    for (const auto width : {826, 1180, 1770, 2360})
    {
        // These widths all give whole heights on the aspect, such as 826 * 720 / 1180 = 504, so
        // the integer division loses nothing.
        shell.setSize (width, width * 720 / 1180);
        ASSERT_TRUE (grip->isVisible());

        const auto withGrip = shell.createComponentSnapshot (shell.getLocalBounds(), true);
        // Nothing but the grip changes between the two snapshots, so each pixel that differs is
        // one the grip painted. It is shown again afterwards because the next size asserts that it
        // is visible.
        grip->setVisible (false);
        const auto withoutGrip = shell.createComponentSnapshot (shell.getLocalBounds(), true);
        grip->setVisible (true);

        // The panel's bounds are in design units. They are scaled to window pixels and rounded
        // outwards, so a pixel the panel covers only in part still counts as the panel's.
        const auto panel = (shell.mainView.outputPanelBounds.toFloat().transformedBy (shell.mainView.getTransform()))
                               .getSmallestIntegerContainer()
                               .getIntersection (shell.getLocalBounds());
        int panelPixelsChanged = 0, gripPixels = 0;

        for (int y = 0; y < shell.getHeight(); ++y)
        {
            for (int x = 0; x < shell.getWidth(); ++x)
            {
                if (withGrip.getPixelAt (x, y) == withoutGrip.getPixelAt (x, y))
                    continue;

                ++(panel.contains (x, y) ? panelPixelsChanged : gripPixels);
            }
        }

        EXPECT_EQ (panelPixelsChanged, 0) << width;
        // Without this, a grip that painted nothing would pass the check above.
        EXPECT_GT (gripPixels, 10) << width;
    }
}

TEST (EditorShell, AFreshEditorShowsTheTabTheLastOneLeft)
{
    PreparedProcessor host;

    {
        // The first editor is gone before the second is built, so the tab has to be kept somewhere
        // that outlives an editor.
        SylvaretEditor first (host.processor);
        first.mainView.setTab (5);
    }

    SylvaretEditor second (host.processor);
    EXPECT_EQ (second.mainView.currentTab, 5);
    EXPECT_TRUE (second.mainView.tabButtons[5].getToggleState());
}

// The host may open and close the view many times while audio runs; nothing may leak and the
// audio thread must keep going throughout.
TEST (EditorShell, OpeningAndClosingWhileAudioRuns)
{
    PreparedProcessor host;
    auto& processor = host.processor;
    setBand (processor, 0, {0, 0, 1000.0f, 6.0f, 1.0f, 1});

    // Both are shared between the test's thread and the audio thread, hence atomic.
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};

    // The thread uses the processor and both atomics by reference, so it has to be joined before
    // any of them goes out of scope.
    std::thread audio ([&]
                       {
                               juce::AudioBuffer<float> buffer (2, 512);
                               juce::MidiBuffer midi;
                               juce::Random random (7);

                               while (running.load())
                               {
                                   // processBlock works in place, so the buffer gets fresh noise,
                                   // between -0.1 and 0.1, before each call.
                                   for (int ch = 0; ch < 2; ++ch)
                                       for (int i = 0; i < 512; ++i)
                                           buffer.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));

                                   processor.processBlock (buffer, midi);
                                   ++blocks;
                               } });

    for (int round = 0; round < 20; ++round)
    {
        // Each round builds, ticks, paints and then destroys an editor while the audio thread is
        // calling processBlock.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& shell = dynamic_cast<SylvaretEditor&> (*editor);

        for (int frame = 0; frame < 3; ++frame)
            shell.mainView.tick (1.0 / 60.0);

        // Taking a snapshot makes the whole editor paint without a window on screen; a quarter of
        // the scale keeps the picture small.
        juce::ignoreUnused (shell.createComponentSnapshot (shell.getLocalBounds(), true, 0.25f));
    }

    // The count is read before the thread is told to stop, so blocks that finish during the
    // shutdown don't count.
    const auto blocksDuringEditors = blocks.load();
    running = false;
    audio.join();

    EXPECT_GT (blocksDuringEditors, 0);
}
} // namespace
