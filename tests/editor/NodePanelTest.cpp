/*
 * Drives the band card of the editor against a prepared processor and checks it from both sides:
 * parameter and engine values must show up in the controls and the painted text, and clicks or
 * edits must land in the right band's parameters and undo steps. The fixture holds one processor
 * and one panel. A test sets up bands, calls setBand to bind the card, then changes something and
 * reads back the other end. Changes made elsewhere reach captions, visibility and the solo pill
 * through refreshTypeDependent, which fixture tests call by hand. Painted text is checked by
 * recording glyphs instead of pixels. The last two tests use the whole editor instead, one for
 * refresh timing and one to write pictures.
 */
#include "editor/NodePanel.h"

#include "EditorTestHelpers.h"
#include "WidgetMouse.h"
#include "editor/Look.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace editor_testing;

namespace
{
// Records every glyph the card draws with the font it was drawn in, so a test can ask whether
// a readout text was painted without reading pixels of anti-aliased text.
struct GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Notes the font and position first, then hands the glyph on to the base class, so the picture
    // is still drawn as usual.
    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({getFont().getTypefaceName(), glyphNumber});
        positions.push_back ({transform.getTranslationX(), transform.getTranslationY()});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    // Filled together with positions, one entry per glyph, so the same index in both vectors means
    // the same glyph.
    std::vector<std::pair<juce::String, int>> glyphs;
    std::vector<juce::Point<float>> positions; // each glyph's baseline origin, in card coordinates
};

// Whether the text was drawn in one run in the card's plain readout font. Whitespace has no
// glyph to draw, so it is left out of the comparison.
using DrawnGlyphs = std::vector<std::pair<juce::String, int>>;

// Slides a window over the drawn glyphs and compares typeface name and glyph number; size and
// position are not compared. With 20 glyphs drawn and 5 expected, the starts tried are 0 to 15. A
// short text also matches inside a longer one, so "-" is found in "-20.0 dB", and a text of
// nothing but spaces matches at once.
bool drewText (const DrawnGlyphs& drawn, const juce::String& text)
{
    const juce::Font font (10.5f);
    juce::Array<int> expected;
    juce::Array<float> offsets;
    font.getGlyphPositions (text.removeCharacters (" \n"), expected, offsets);

    // Written as a sum because the sizes are unsigned: drawn.size() minus expected.size() would
    // wrap to a huge number when fewer glyphs were drawn than expected.
    for (size_t start = 0; start + (size_t)expected.size() <= drawn.size(); ++start)
    {
        auto matches = true;

        // The matches test in the condition ends the comparison at the first glyph that differs.
        for (int i = 0; i < expected.size() && matches; ++i)
            matches = drawn[start + (size_t)i].first == font.getTypefaceName() && drawn[start + (size_t)i].second == expected[i];

        if (matches)
            return true;
    }

    return false;
}

struct NodePanelFixture : public ::testing::Test
{
    NodePanelFixture()
    {
        panel.setLookAndFeel (&look);
    }

    // The destructor body runs before the members are destroyed, so the panel lets go of the look
    // while both still exist.
    ~NodePanelFixture() override
    {
        panel.setLookAndFeel (nullptr);
    }

    // Returns a reference, so the id must name an existing parameter; a debug build stops at the
    // assertion if it does not.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    float bandParam (int band, const char* suffix) { return processor.getParameterValue (bandParameterId (band, suffix)); }

    // Takes the value in the parameter's own units, not 0 to 1: type 6 is passed as 6.0f and
    // bandParam reads it back the same way.
    void setBandParam (int band, const char* suffix, float plain) { setPlain (processor, bandParameterId (band, suffix), plain); }

    // Bands start at 1000 Hz with a gain of 0. Tests that need other values set them afterwards
    // with setBandParam.
    void addBand (int band, int kind, int type = 0)
    {
        setBand (processor, band, {kind, type, 1000.0f, 0.0f, 1.0f, 1});
    }

    // Where the card drew text of its own (glyph origins), for checks against its children.
    std::vector<juce::Point<float>> paintedTextPositions()
    {
        // The fixture sets no size, so the image takes whatever size the panel has given itself.
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        // Calling paint directly draws the card's own content and leaves out its child controls,
        // so captions inside knobs and buttons are not recorded.
        panel.paint (g);
        return recorder.positions;
    }

    // Each call uses a fresh recorder, so the result holds the text of this one paint and nothing
    // from an earlier one.
    DrawnGlyphs paintCard()
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        panel.paint (g);
        return recorder.glyphs;
    }

    // Goes through the ordinary renderer for tests that look at pixels. Child controls are left
    // out here too.
    juce::Image renderCard()
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paint (g);
        return image;
    }

    // A press and release in the middle of a button, delivered as JUCE would.
    void click (juce::Button& button)
    {
        // juce::Button makes its mouse handlers protected, while they are public in
        // juce::Component. The call through the base class still reaches the button's own
        // override.
        auto& component = static_cast<juce::Component&> (button);
        const juce::Point<float> centre ((float)button.getWidth() / 2.0f, (float)button.getHeight() / 2.0f);
        component.mouseDown (mouseEvent (button, centre, centre, false));
        // A JUCE button normally fires on release, and only if the pointer is still over it, so
        // the release uses the same point as the press.
        component.mouseUp (mouseEvent (button, centre, centre, false));
    }

    // Presses the middle of the segment: with three options on a width of 90, index 2 gives 2.5 *
    // 90 / 3 = 75. No release is sent, so callers rely on the selector acting on the press.
    void clickSegment (ui::Segmented& selector, int index)
    {
        const juce::Point<float> at (((float)index + 0.5f) * (float)selector.getWidth() / (float)selector.options.size(),
                                     (float)selector.getHeight() / 2.0f);
        selector.mouseDown (mouseEvent (selector, at, at, false));
    }

    // The order of these members matters. The panel takes references to the processor and the
    // look, so it is declared last: it is built after them and destroyed before them.
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    ui::Look look;
    ui::NodePanel panel{processor, look};
};

//==============================================================================
// Which controls each kind shows. Everything else on the card is hidden.
struct KindCase
{
    int kind;
    // Holds keys of controlsOf. The test walks that map, so a control left out here must be
    // hidden, and a key without an entry there is not looked up at all.
    std::set<std::string> shown;
    // The gain and Q knobs stay on the card for every kind and change their caption, so the two
    // captions are part of each case.
    const char* gainCaption;
    const char* qCaption;
};

// Must stay above kindCases. Objects in one source file are initialised in the order they are
// defined, and with() reads this set while kindCases is being built.
const std::set<std::string> alwaysShown{"SOLO", "BYPASS", "DELETE", "close", "follow", "FREQ", "GAIN", "Q"};

// Takes its set by value and returns it enlarged, so alwaysShown itself is not changed.
std::set<std::string> with (std::set<std::string> extra)
{
    extra.insert (alwaysShown.begin(), alwaysShown.end());
    return extra;
}

// The bands are added with type 0, a Bell for the EQ, which is why "slope" appears in no set here:
// the slope box has to be hidden for all of these cases.
const KindCase kindCases[] = {
    {kindEq, with ({"type", "placement", "EXT SC", "RANGE", "THRESHOLD", "ATTACK", "RELEASE", "target"}), "GAIN", "Q"},
    {kindHarmonics, with ({"region", "placement", "target", "flavour"}), "AMOUNT", "WIDTH"},
    {kindTransient, with ({"region", "placement", "SUSTAIN", "tmode", "ATK TIME", "DECAY"}), "ATTACK", "WIDTH"},
    {kindSaturation, with ({"region", "placement", "target", "character"}), "DRIVE", "WIDTH"},
    {kindWidth, with ({"region", "HAAS"}), "WIDTH", "SPREAD"},
    {kindDelay, with ({"region", "FEEDBACK", "PING-PONG", "delay time"}), "ECHO", "SPREAD"},
    {kindReverb, with ({"region", "SIZE", "DAMP", "PRE-DELAY"}), "REVERB", "SPREAD"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const KindCase& c, std::ostream* os)
{
    *os << kindChoices()[c.kind];
}

// WithParamInterface adds only the parameter, because the fixture already derives from
// testing::Test. TestWithParam would bring in a second Test base.
class NodePanelKinds : public NodePanelFixture, public ::testing::WithParamInterface<KindCase>
{
};

// Maps the names used in kindCases to the panel's controls. The pointers are borrowed and last
// only as long as the panel. A new control has to be entered here before its visibility is
// checked.
std::map<std::string, juce::Component*> controlsOf (ui::NodePanel& p)
{
    return {
        {"SOLO", &p.soloPill},
        {"EXT SC", &p.sidechainPill},
        {"BYPASS", &p.bypassPill},
        {"DELETE", &p.deleteButton},
        {"close", &p.closeButton},
        {"type", &p.typeBox},
        {"slope", &p.slopeBox},
        {"placement", &p.placementBox},
        {"follow", &p.followBox},
        {"FREQ", &p.freqKnob},
        {"GAIN", &p.gainKnob},
        {"Q", &p.qKnob},
        {"SUSTAIN", &p.sustainKnob},
        {"RANGE", &p.rangeKnob},
        {"THRESHOLD", &p.thresholdKnob},
        {"ATTACK", &p.attackKnob},
        {"RELEASE", &p.releaseKnob},
        {"ATK TIME", &p.attackTimeKnob},
        {"DECAY", &p.decayKnob},
        {"HAAS", &p.haasKnob},
        {"FEEDBACK", &p.feedbackKnob},
        {"SIZE", &p.sizeKnob},
        {"DAMP", &p.dampKnob},
        {"PRE-DELAY", &p.preDelayKnob},
        {"PING-PONG", &p.pingPongPill},
        {"delay time", &p.delayTimeBox},
        {"target", &p.targetSelector},
        {"character", &p.characterSelector},
        {"flavour", &p.flavourSelector},
        {"region", &p.regionSelector},
        {"tmode", &p.transientModeSelector},
    };
}

TEST_P (NodePanelKinds, ShowsTheControlsItsKindUsesWithItsCaptionsAndColour)
{
    const auto& c = GetParam();

    // Coming from a band of another kind: nothing of the old card may linger.
    addBand (3, (c.kind + 3) % 7);
    addBand (9, c.kind);
    // Adding 3 modulo 7 never gives the same kind back: kind 5 is preceded by kind 1. Showing the
    // other band first means leftovers of its card would be caught below.
    panel.setBand (3);
    panel.setBand (9);

    EXPECT_EQ (panel.kind, c.kind);

    // Checks both ways, shown and hidden. isVisible reads the control's own flag, so this works
    // without a window on screen.
    for (const auto& [name, component] : controlsOf (panel))
        EXPECT_EQ (component->isVisible(), c.shown.count (name) == 1) << name << " on kind " << c.kind;

    EXPECT_EQ (panel.gainKnob.name, c.gainCaption);
    EXPECT_EQ (panel.qKnob.name, c.qCaption);

    const auto colour = ui::kindColour (c.kind);
    EXPECT_EQ (ui::accentOf (panel.gainKnob.slider), colour);
    // The frequency knob is set apart by a hue turned back by 0.04 of the full circle, about 14
    // degrees. The bypass pill below keeps the warning colour whatever the kind.
    EXPECT_EQ (ui::accentOf (panel.freqKnob.slider), colour.withRotatedHue (-0.04f));
    EXPECT_EQ (ui::accentOf (panel.soloPill), colour);
    EXPECT_EQ (ui::accentOf (panel.bypassPill), juce::Colour (ui::palette::warning));
    EXPECT_EQ (panel.regionSelector.accent, colour);

    // These three kinds have no placement box, so the follow box takes the whole row from x 18 to
    // 190. For the others it starts at 106 and also ends at 190, leaving the left part to
    // placement.
    const auto wide = c.kind == kindWidth || c.kind == kindDelay || c.kind == kindReverb;
    EXPECT_EQ (panel.followBox.getBounds(), wide ? juce::Rectangle<int> (18, 78, 172, 24) : juce::Rectangle<int> (106, 78, 84, 24));
    EXPECT_EQ (panel.liveArea.isEmpty(), c.kind != kindTransient);
}

// The kind's name becomes part of the test's name. GoogleTest needs these to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P (EveryKind, NodePanelKinds, ::testing::ValuesIn (kindCases),
                          [] (const ::testing::TestParamInfo<KindCase>& param)
                          { return kindChoices()[param.param.kind].toStdString(); });

//==============================================================================
TEST_F (NodePanelFixture, EveryControlFollowsAndWritesTheShownBandOnly)
{
    // Turns a control into a pair of read and write functions on doubles, so that knobs, boxes and
    // pills can share the loops below. The synchronous notification makes the parameter change
    // before the write returns.
    auto knob = [] (ui::Knob& k) -> std::pair<std::function<double()>, std::function<void (double)>>
    {
        return {[&k]
                { return k.slider.getValue(); },
                [&k] (double v)
                { k.slider.setValue (v, juce::sendNotificationSync); }};
    };

    // A choice parameter's plain value is the item's index, so the index can be compared with the
    // parameter directly.
    auto combo = [] (juce::ComboBox& box) -> std::pair<std::function<double()>, std::function<void (double)>>
    {
        return {[&box]
                { return (double)box.getSelectedItemIndex(); },
                [&box] (double v)
                { box.setSelectedItemIndex ((int)v, juce::sendNotificationSync); }};
    };

    auto pill = [] (ui::Pill& p) -> std::pair<std::function<double()>, std::function<void (double)>>
    {
        return {[&p]
                { return p.getToggleState() ? 1.0 : 0.0; },
                [&p] (double v)
                { p.setToggleState (v > 0.5, juce::sendNotificationSync); }};
    };

    // Lists controls that no single kind shows together, such as SUSTAIN and FEEDBACK. They must
    // be bound to the shown band even while they are hidden.
    std::vector<std::pair<const char*, std::pair<std::function<double()>, std::function<void (double)>>>> bindings{
        {"freq", knob (panel.freqKnob)},
        {"gain", knob (panel.gainKnob)},
        {"q", knob (panel.qKnob)},
        {"sus", knob (panel.sustainKnob)},
        {"dyn", knob (panel.rangeKnob)},
        {"thr", knob (panel.thresholdKnob)},
        {"att", knob (panel.attackKnob)},
        {"rel", knob (panel.releaseKnob)},
        {"tatk", knob (panel.attackTimeKnob)},
        {"tdec", knob (panel.decayKnob)},
        {"haas", knob (panel.haasKnob)},
        {"dfb", knob (panel.feedbackKnob)},
        {"rsize", knob (panel.sizeKnob)},
        {"rdamp", knob (panel.dampKnob)},
        {"rpre", knob (panel.preDelayKnob)},
        {"type", combo (panel.typeBox)},
        {"slope", combo (panel.slopeBox)},
        {"place", combo (panel.placementBox)},
        {"track", combo (panel.followBox)},
        {"dtime", combo (panel.delayTimeBox)},
        {"sc", pill (panel.sidechainPill)},
        {"byp", pill (panel.bypassPill)},
        {"dpp", pill (panel.pingPongPill)},
    };

    // Two bands with different settings everywhere: 30 % and 70 % of every range.
    const auto plainAt = [this] (int band, const char* suffix, float normalised)
    { return parameter (bandParameterId (band, suffix)).convertFrom0to1 (normalised); };

    for (const auto& [suffix, access] : bindings)
    {
        // Written before any band is shown, so the values can reach the controls only through
        // setBand. The two settings lie on either side of 0.5, which gives the pills two different
        // states to show.
        setBandParam (4, suffix, plainAt (4, suffix, 0.3f));
        setBandParam (11, suffix, plainAt (11, suffix, 0.7f));
    }

    for (const int band : {4, 11})
    {
        // Showing band 11 right after band 4 checks the rebinding: a control still attached to
        // band 4 would show the 30 % value.
        panel.setBand (band);

        for (const auto& [suffix, access] : bindings)
            EXPECT_NEAR (access.first(), bandParam (band, suffix), 1.0e-3) << suffix << " of band " << band;
    }

    // The card now shows band 11: an edit lands on band 11 and leaves band 4 alone.
    for (const auto& [suffix, access] : bindings)
    {
        const auto untouched = bandParam (4, suffix);
        // The bottom of the range is away from the 70 % set above, so the control really changes;
        // JUCE controls send no notification when set to the value they already have.
        const auto target = plainAt (11, suffix, 0.0f);
        access.second (target);

        EXPECT_NEAR (bandParam (11, suffix), target, 1.0e-3) << suffix;
        EXPECT_EQ (bandParam (4, suffix), untouched) << suffix;
    }

    // Selectors hold a processor and a parameter id, so it is enough to check what they point at.
    // The region selector is left out because it translates the type, and has its own test below.
    const std::pair<ui::Segmented*, const char*> selectors[]{
        {&panel.targetSelector, "target"}, {&panel.characterSelector, "char"}, {&panel.flavourSelector, "hmode"}, {&panel.transientModeSelector, "tmode"}};

    for (const auto& [selector, suffix] : selectors)
    {
        EXPECT_EQ (selector->processor, &processor);
        EXPECT_EQ (selector->parameterId, bandParameterId (11, suffix));
    }

    // Written with no setBand or refresh before the read, so the selector has to follow the
    // parameter by itself.
    setBandParam (11, "char", 4.0f);
    EXPECT_EQ (panel.characterSelector.getIndex(), 4);
}

// Band -1 means that no band is shown. It hides the card and blocks its callbacks, but the
// attachments of the last band stay until another band replaces them.
TEST_F (NodePanelFixture, HidingTheCardKeepsTheLastBindingsUntilTheNextBand)
{
    addBand (2, kindEq);
    addBand (6, kindEq);
    setBandParam (2, "gain", 5.0f);
    setBandParam (6, "gain", -7.0f);

    EXPECT_EQ (panel.band, -1);
    EXPECT_EQ (panel.gainKnob.attachment, nullptr); // nothing bound before the first band

    panel.setVisible (true);
    panel.setBand (2);
    panel.setBand (-1);

    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.band, -1);
    // Comes after the card was hidden and must still move the slider, which shows that the
    // attachment to band 2 is alive.
    setBandParam (2, "gain", 9.0f);
    EXPECT_NEAR (panel.gainKnob.slider.getValue(), 9.0, 1.0e-3);

    // Callbacks after hiding have no band to act on.
    panel.setRegion (2);
    // With band 2 still in use these two calls would write type 2 and mode 1, so both parameters
    // are checked to be 0 afterwards.
    panel.setTransientMode (1);
    EXPECT_EQ (bandParam (2, "type"), 0.0f);
    EXPECT_EQ (bandParam (2, "tmode"), 0.0f);
    // Without a band the region reads as the first one.
    EXPECT_EQ (panel.regionIndex(), 0);

    panel.setBand (6);
    EXPECT_NEAR (panel.gainKnob.slider.getValue(), -7.0, 1.0e-3);
}

// One gain range serves all kinds and only its text differs: 12 reads as 50 % for Harmonics and as
// +6.0 dB for Delay, and -30 reads as "mono" for Width and as "off" for Reverb.
TEST_F (NodePanelFixture, GainValueTextSpeaksTheKindsLanguage)
{
    struct Case
    {
        int kind;
        float gain;
        const char* text;
    };

    const Case cases[] = {
        {kindEq, 3.0f, "+3.0 dB"},
        {kindHarmonics, 12.0f, "50 %"},
        {kindTransient, -2.5f, "-2.5 dB"},
        {kindSaturation, -12.0f, "cut 50 %"},
        {kindWidth, -30.0f, "mono"},
        {kindDelay, 12.0f, "+6.0 dB"},
        {kindReverb, -30.0f, "off"},
    };

    for (const auto& c : cases)
    {
        addBand (c.kind + 1, c.kind);
        panel.setBand (c.kind + 1);
        // Formats the given number without moving the slider, so the band's gain stays at 0.
        EXPECT_EQ (panel.gainKnob.slider.getTextFromValue (c.gain), juce::String (c.text)) << c.kind;
    }
}

//==============================================================================
TEST_F (NodePanelFixture, EqTypeDecidesSlopeAndWhatGainControlsMean)
{
    // Only the two cuts, types 3 and 4, have a slope. Gain is off for types 3 to 6, the cuts,
    // notch and band pass.
    struct Case
    {
        int type;
        bool slope;
        bool gainEnabled;
    };

    // Bell, Low Shelf, High Shelf, Low Cut, High Cut, Notch, Band Pass, Tilt.
    const Case cases[] = {{0, false, true}, {1, false, true}, {2, false, true}, {3, true, false}, {4, true, false}, {5, false, false}, {6, false, false}, {7, false, true}};

    addBand (0, kindEq);
    panel.setBand (0);

    // The type changes elsewhere (display, host); the 20 Hz refresh catches up.
    for (const auto& c : cases)
    {
        setBandParam (0, "type", (float)c.type);
        // Nothing ticks the panel in this fixture, so the test makes the refresh call itself.
        panel.refreshTypeDependent();

        EXPECT_EQ (panel.slopeBox.isVisible(), c.slope) << c.type;
        EXPECT_EQ (panel.gainKnob.slider.isEnabled(), c.gainEnabled) << c.type;
        // The dynamic range and the target selector go with the gain: where gain is disabled, they
        // are too.
        EXPECT_EQ (panel.rangeKnob.slider.isEnabled(), c.gainEnabled) << c.type;
        EXPECT_EQ (panel.targetSelector.isEnabled(), c.gainEnabled) << c.type;
        EXPECT_EQ (panel.targetSelector.getAlpha() < 1.0f, !c.gainEnabled) << c.type; // and looks it
    }

    // The slope's place is taken, not merely drawn: it sits under the placement row.
    EXPECT_EQ (panel.slopeBox.getBounds(), juce::Rectangle<int> (18, 108, 172, 24));

    // Other kinds ignore the EQ type: a Harmonics band of type Low Cut keeps its gain, has
    // no slope and reads as a BELL region.
    addBand (1, kindHarmonics, 3);
    panel.setBand (1);
    EXPECT_FALSE (panel.slopeBox.isVisible());
    EXPECT_TRUE (panel.gainKnob.slider.isEnabled());
    EXPECT_TRUE (panel.targetSelector.isEnabled());
    EXPECT_EQ (panel.regionSelector.getIndex(), 0);
}

// Types 1 and 2 are regions 1 and 2, and any other type reads as region 0. In the other direction
// a click writes the region's number as the type.
TEST_F (NodePanelFixture, RegionSelectorReadsAndWritesTheType)
{
    addBand (5, kindReverb, 6);
    panel.setBand (5);

    const struct
    {
        int type;
        int region;
    } reads[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};

    for (const auto& r : reads)
    {
        // No refresh comes between the write and the read, so the selector must follow the type on
        // its own.
        setBandParam (5, "type", (float)r.type);
        EXPECT_EQ (panel.regionSelector.getIndex(), r.region) << r.type;
    }

    setBandParam (5, "type", 6.0f);
    flushToUndoHistory (processor);
    // Opens a named step on purpose. A click that failed to begin its own step would be recorded
    // under "Earlier edit", and the empty description expected at the end would not match.
    processor.undoManager.beginNewTransaction ("Earlier edit");

    GestureRecorder recorder (parameter ("b5type"));
    clickSegment (panel.regionSelector, 2);
    EXPECT_EQ (bandParam (5, "type"), 2.0f);
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
    flushToUndoHistory (processor); // the parameter tree's timer, between two clicks

    clickSegment (panel.regionSelector, 0);
    EXPECT_EQ (bandParam (5, "type"), 0.0f);

    // Each click is its own unnamed step of the history.
    flushToUndoHistory (processor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String());
    // Takes back the second click alone: the type goes from 0 to 2, not to the 6 it had before
    // both clicks.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (bandParam (5, "type"), 2.0f);
}

//==============================================================================
TEST_F (NodePanelFixture, PunchRaisesTheAttackAndHoldsTheBodyInOneNamedStep)
{
    addBand (3, kindTransient);
    // Neither value points towards punch: the body is not cut and the attack is lowered. PUNCH
    // therefore has to replace both, with -8 and +6.
    setBandParam (3, "sus", 0.0f);
    setBandParam (3, "gain", -3.0f);
    panel.setBand (3);
    // Moves the setup values into the history now, so they do not become part of the step the
    // click creates.
    flushToUndoHistory (processor);

    EXPECT_EQ (panel.gainKnob.name, "ATTACK");
    EXPECT_EQ (panel.sustainKnob.name, "SUSTAIN");

    clickSegment (panel.transientModeSelector, 1);

    EXPECT_EQ (bandParam (3, "tmode"), 1.0f);
    EXPECT_NEAR (bandParam (3, "sus"), -8.0f, 1.0e-3f);
    EXPECT_NEAR (bandParam (3, "gain"), 6.0f, 1.0e-3f);
    EXPECT_EQ (panel.gainKnob.name, "PUNCH");
    EXPECT_EQ (panel.sustainKnob.name, "COMP");

    flushToUndoHistory (processor);
    // Mode, sustain and gain are three parameter writes that must end up in one step under this
    // name.
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Transient mode");

    // Back to SHAPE writes only the mode: the punch settings stay as they are.
    clickSegment (panel.transientModeSelector, 0);
    EXPECT_EQ (bandParam (3, "tmode"), 0.0f);
    EXPECT_NEAR (bandParam (3, "sus"), -8.0f, 1.0e-3f);
    EXPECT_NEAR (bandParam (3, "gain"), 6.0f, 1.0e-3f);
    EXPECT_EQ (panel.gainKnob.name, "ATTACK");
    EXPECT_EQ (panel.sustainKnob.name, "SUSTAIN");

    // Two steps: SHAPE, then the whole of PUNCH.
    flushToUndoHistory (processor);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (bandParam (3, "tmode"), 1.0f);
    // The first undo took back SHAPE. This one has to restore mode 0, sustain 0 and gain -3
    // together.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (bandParam (3, "tmode"), 0.0f);
    EXPECT_NEAR (bandParam (3, "sus"), 0.0f, 1.0e-3f);
    EXPECT_NEAR (bandParam (3, "gain"), -3.0f, 1.0e-3f);
}

// PUNCH decides on each value separately: a sustain of 0 or more becomes -8, and a gain of 0 or
// less becomes +6. In the third case the sustain of -0.5 stays while the gain of -12 is replaced.
TEST_F (NodePanelFixture, PunchKeepsSettingsThatAlreadyPointItsWay)
{
    struct Case
    {
        float sus, gain;
        float expectedSus, expectedGain;
    };

    const Case cases[] = {
        {-3.0f, 2.0f, -3.0f, 2.0f},   // already compressed body and raised attack
        {0.5f, 0.0f, -8.0f, 6.0f},    // a gain of exactly 0 counts as not raised
        {-0.5f, -12.0f, -0.5f, 6.0f}, // any cut of the body is kept
    };

    addBand (8, kindTransient);
    panel.setBand (8);

    for (const auto& c : cases)
    {
        // Goes back to SHAPE first, so that each case enters PUNCH anew with its own starting
        // values.
        setBandParam (8, "tmode", 0.0f);
        setBandParam (8, "sus", c.sus);
        setBandParam (8, "gain", c.gain);

        panel.setTransientMode (1);

        EXPECT_NEAR (bandParam (8, "sus"), c.expectedSus, 1.0e-3f) << c.sus << " / " << c.gain;
        EXPECT_NEAR (bandParam (8, "gain"), c.expectedGain, 1.0e-3f) << c.sus << " / " << c.gain;
    }
}

TEST_F (NodePanelFixture, TransientCaptionsFollowAModeChangedElsewhere)
{
    addBand (3, kindTransient);
    setBandParam (3, "tmode", 1.0f);
    panel.setBand (3);
    EXPECT_EQ (panel.gainKnob.name, "PUNCH");
    EXPECT_EQ (panel.sustainKnob.name, "COMP");

    setBandParam (3, "tmode", 0.0f); // automation or undo
    // The band stays the same here, so the captions have to change through the refresh and not
    // through a new setBand.
    panel.refreshTypeDependent();
    EXPECT_EQ (panel.gainKnob.name, "ATTACK");
    EXPECT_EQ (panel.sustainKnob.name, "SUSTAIN");

    // A Transient card in PUNCH followed by one in SHAPE: the COMP caption does not carry over.
    addBand (4, kindTransient);
    setBandParam (3, "tmode", 1.0f);
    panel.setBand (3);
    panel.setBand (4);
    EXPECT_EQ (panel.sustainKnob.name, "SUSTAIN");
}

// Undoing "Change band kind", a program or automation changes the kind under an open card: the
// card follows at its next refresh, controls, captions and colour.
TEST_F (NodePanelFixture, TheCardFollowsAKindChangedElsewhere)
{
    addBand (1, kindSaturation);
    panel.setBand (1);
    ASSERT_EQ (panel.kind, kindSaturation);

    setBandParam (1, "kind", (float)kindEq);
    // The refresh must notice the new kind without setBand being called again. The text format of
    // the gain knob has to change along with its caption.
    panel.refreshTypeDependent();
    EXPECT_EQ (panel.kind, kindEq);
    EXPECT_EQ (panel.gainKnob.name, "GAIN");
    EXPECT_EQ (panel.gainKnob.slider.getTextFromValue (6.0), "+6.0 dB");
}

//==============================================================================
TEST_F (NodePanelFixture, AttachedControlsRecordUnnamedUndoSteps)
{
    addBand (7, kindEq);
    panel.setBand (7);
    // Clears the added band out of the way, so that the next step in the history holds the click
    // alone.
    flushToUndoHistory (processor);

    click (panel.bypassPill);
    EXPECT_GT (bandParam (7, "byp"), 0.5f);
    flushToUndoHistory (processor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String());

    clickSegment (panel.targetSelector, 2);
    EXPECT_EQ (bandParam (7, "target"), 2.0f);
    // Moving the values to the history after each click keeps the two edits in separate steps.
    flushToUndoHistory (processor);

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (bandParam (7, "target"), 0.0f);
    // Undo runs from the newest edit back: the target returns first while the bypass stays on, and
    // the second undo releases the bypass.
    EXPECT_GT (bandParam (7, "byp"), 0.5f);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_LT (bandParam (7, "byp"), 0.5f);
}

// The card only reports these clicks. Deleting the band and closing the card are left to the
// owner, and a delete must not call onClose as well.
TEST_F (NodePanelFixture, DeleteAndCloseCallTheOwner)
{
    addBand (1, kindEq);
    panel.setBand (1);

    // Unset callbacks are simply not called.
    click (panel.deleteButton);
    click (panel.closeButton);

    int deletes = 0, closes = 0;
    panel.onDelete = [&deletes]
    { ++deletes; };
    panel.onClose = [&closes]
    { ++closes; };

    click (panel.deleteButton);
    EXPECT_EQ (deletes, 1);
    EXPECT_EQ (closes, 0);
    click (panel.closeButton);
    EXPECT_EQ (closes, 1);
}

//==============================================================================
TEST_F (NodePanelFixture, SoloTakesTheOneSoloBandAndGivesItBack)
{
    struct Case
    {
        int soloBefore;
        int soloAfter;
    };

    // Clicking toggles from what the pill shows, which is this band's solo state.
    const Case cases[] = {{-1, 5}, {9, 5}, {5, -1}};

    addBand (5, kindEq);
    flushToUndoHistory (processor);
    // The order matters: values still waiting outside the history would enter it after the
    // clearing, and canUndo at the end would then be true for the wrong reason.
    processor.undoManager.clearUndoHistory();

    for (const auto& c : cases)
    {
        // A value of -1 means no band is soloed. With 9 before the click, band 5 takes the solo
        // over; with 5 before, the pill shows on and the click releases it.
        processor.soloBand = c.soloBefore;
        // Showing the same band again makes the pill read the solo band just set.
        panel.setBand (5);
        EXPECT_EQ (panel.soloPill.getToggleState(), c.soloBefore == 5);

        click (panel.soloPill);
        EXPECT_EQ (processor.soloBand.load(), c.soloAfter) << c.soloBefore;
        EXPECT_EQ (panel.soloPill.getToggleState(), c.soloAfter == 5);
    }

    // Solo is not a parameter and never enters the history.
    flushToUndoHistory (processor);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

// The solo band belongs to the processor and can change without the card, so the pill is brought
// up to date by the refresh.
TEST_F (NodePanelFixture, SoloPillCatchesUpWithTheSoloBandOnRefresh)
{
    addBand (5, kindDelay);
    panel.setBand (5);
    EXPECT_FALSE (panel.soloPill.getToggleState());

    // The display's hover card takes the solo, then another band takes it over.
    processor.soloBand = 5;
    panel.refreshTypeDependent();
    EXPECT_TRUE (panel.soloPill.getToggleState());

    processor.soloBand = 2;
    panel.refreshTypeDependent();
    EXPECT_FALSE (panel.soloPill.getToggleState());
    EXPECT_EQ (processor.soloBand.load(), 2); // the refresh only reads
}

//==============================================================================
TEST_F (NodePanelFixture, EqReadoutsFollowTheEngine)
{
    addBand (2, kindEq);
    panel.setBand (2);

    processor.engine.bandGainDb[2] = 2.96f;
    // The engine holds the level as a linear gain, so the card converts it back: -17.6 dB is
    // stored as about 0.132 and shown in whole decibels as -18. The applied gain is already in
    // decibels and shows one decimal, 2.96 as +3.0.
    processor.engine.bandLevel[2] = juce::Decibels::decibelsToGain (-17.6f);
    auto drawn = paintCard();
    EXPECT_TRUE (drewText (drawn, "now +3.0 dB"));
    EXPECT_TRUE (drewText (drawn, "level -18 dB"));

    processor.engine.bandGainDb[2] = -4.0f;
    processor.engine.bandLevel[2] = juce::Decibels::decibelsToGain (-60.2f);
    drawn = paintCard();
    EXPECT_TRUE (drewText (drawn, "now -4.0 dB"));
    EXPECT_TRUE (drewText (drawn, "level -60 dB"));
    EXPECT_FALSE (drewText (drawn, "now +3.0 dB"));
}

// The level is linear: 0.1 is -20 dB, and 0.5 is -6.02 dB, shown as -6.0. A level of 1.0e-6 would
// be -120 dB and shows a dash instead.
TEST_F (NodePanelFixture, HarmonicLevelReadoutInDecibelsOrADash)
{
    struct Case
    {
        int kind;
        float level;
        const char* text;
    };

    const Case cases[] = {
        {kindHarmonics, 0.1f, "-20.0 dB"},
        {kindSaturation, 0.5f, "-6.0 dB"},
        {kindHarmonics, 1.0e-6f, "-"}, // at the threshold: silent
    };

    for (const auto& c : cases)
    {
        addBand (4, c.kind);
        panel.setBand (4);
        processor.engine.bandHarmonicsLevel[4] = c.level;

        const auto drawn = paintCard();
        EXPECT_TRUE (drewText (drawn, c.text)) << c.level;

        // The dash alone would also be found in a negative reading, so the absence of "dB" is what
        // proves the silent case.
        if (juce::String (c.text) == "-")
        {
            EXPECT_FALSE (drewText (drawn, "dB"));
        }
    }
}

// Slots go to the bands of a kind that are switched on, in band order. Bands 0, 2, 4 and 6 take
// the four delay slots. Band 3 is off and not counted, otherwise band 6 would be the fifth.
TEST_F (NodePanelFixture, OnlyTheFirstFourSlotBandsOfAKindSound)
{
    // Delay bands on 0, 2, 4, 6, 8 with a reverb band and a switched-off delay among them.
    for (const int b : {0, 2, 4, 6, 8})
        addBand (b, kindDelay);

    addBand (1, kindReverb);
    addBand (3, kindDelay);
    setBandParam (3, "on", 0.0f);

    const auto warns = [this] (int band)
    {
        panel.setBand (band);
        return drewText (paintCard(), "max 4 delay bands - this one is silent");
    };

    EXPECT_FALSE (warns (0));
    EXPECT_FALSE (warns (6)); // the fourth that is on
    EXPECT_TRUE (warns (8));  // the fifth
    EXPECT_TRUE (warns (3));  // off: it owns no slot either

    // There is a single reverb band, so a full set of delay bands must not count against it.
    panel.setBand (1);
    EXPECT_FALSE (drewText (paintCard(), "max 4 reverb bands - this one is silent"));
}

TEST_F (NodePanelFixture, ReadoutsAreNotHiddenUnderTheControls)
{
    // Every kind with its text readouts showing: a silent fifth delay band among them.
    for (int b = 0; b < 7; ++b)
        addBand (b, b);

    // Together with the one delay band among the first seven these make five, so band 10 is the
    // one without a slot.
    for (const int b : {7, 8, 9, 10})
        addBand (b, kindDelay);

    for (int b = 0; b < numBands; ++b)
    {
        // Every band gets values that are not zero, so that each kind's readouts have something to
        // draw.
        processor.engine.bandGainDb[b] = -12.5f;
        processor.engine.bandLevel[b] = juce::Decibels::decibelsToGain (-33.0f);
        processor.engine.bandHarmonicsLevel[b] = 0.25f;
        processor.engine.bandTransient[b] = 0.5f;
    }

    for (const int b : {0, 1, 2, 3, 4, 10})
    {
        panel.setBand (b);
        const auto positions = paintedTextPositions();
        ASSERT_FALSE (positions.empty());

        for (auto* child : panel.getChildren())
        {
            if (!child->isVisible())
                continue;

            // Child bounds and glyph origins are both in card coordinates. The bounds are shrunk
            // by one pixel, so text that starts right on a control's edge is allowed. Only the
            // origin of each glyph is checked, not its full extent.
            for (const auto& p : positions)
                EXPECT_FALSE (child->getBounds().toFloat().reduced (1.0f).contains (p))
                    << "band " << b << ": text at " << p.toString() << " under a control at " << child->getBounds().toString();
        }
    }
}

TEST_F (NodePanelFixture, TransientMeterShowsDetectionAndAppliedGain)
{
    addBand (6, kindTransient);
    panel.setBand (6);
    // The pixel positions below are worked out from this area, x 726 to 804 and 78 wide. If the
    // layout moves, they have to move with it.
    ASSERT_EQ (panel.liveArea, juce::Rectangle<int> (726, 52, 78, 70));

    processor.engine.bandTransient[6] = 0.5f;
    processor.engine.bandGainDb[6] = -6.0f;

    const auto drawn = paintCard();
    EXPECT_TRUE (drewText (drawn, "attack detected"));
    EXPECT_TRUE (drewText (drawn, "applied"));
    EXPECT_TRUE (drewText (drawn, "-6.0 dB"));

    // Detection trough at y 66..76: filled up to half its width. The applied trough at
    // y 98..108 fills from its centre: -6 dB is half of the left half.
    const auto image = renderCard();
    const auto trough = juce::Colour (ui::palette::background);
    // An unfilled trough has exactly the background colour, so any other colour counts as filled.
    // The rows used, y 71 and 103, are the middles of the two troughs, away from their edges.
    const auto lit = [&image, trough] (int x, int y)
    { return image.getPixelAt (x, y) != trough; };

    // Half of 78 is 39, so detection fills x 726 to 765: 746 is lit and 784 is not.
    EXPECT_TRUE (lit (726 + 20, 71));
    EXPECT_FALSE (lit (726 + 58, 71));
    // The centre is at 765 and -6 dB reaches 19.5 pixels to its left, to about 745. So 756 is lit,
    // while 736 on the far left and 786 on the right are not.
    EXPECT_TRUE (lit (726 + 30, 103));
    EXPECT_FALSE (lit (726 + 10, 103));
    EXPECT_FALSE (lit (726 + 60, 103));

    // A stronger detection reaches further.
    processor.engine.bandTransient[6] = 1.0f;
    // Full detection fills the whole width, so the pixel at 784 that was empty before is now
    // covered.
    EXPECT_NE (renderCard().getPixelAt (726 + 58, 71), trough);
}

//==============================================================================
TEST (NodePanelInEditor, MainViewRefreshesTheOpenCardAtTwentyHertz)
{
    PreparedProcessor host;
    auto& processor = host.processor;
    setBand (processor, 0, {kindEq, 0, 1000.0f, 3.0f, 1.0f, 1});

    SylvaretEditor editor (processor);
    auto& view = editor.mainView;
    auto& card = view.spectrum.nodePanel;
    view.setTab (0);
    view.spectrum.selectBand (0);
    ASSERT_TRUE (card.isVisible());
    ASSERT_FALSE (card.slopeBox.isVisible());

    // The type and the solo band change elsewhere; the card catches up at the next readout
    // refresh, 50 ms of frames later.
    setPlain (processor, "b0type", 4.0f);
    processor.soloBand = 0;
    // Only 20 ms have passed, less than the 50 ms between refreshes, so the card must still show
    // the old state.
    view.tick (0.02);
    EXPECT_FALSE (card.slopeBox.isVisible());

    view.tick (0.02);
    // The third tick brings the total to 60 ms and passes the 50 ms mark. Type 4 is a High Cut, so
    // the slope appears and the gain is disabled.
    view.tick (0.02);
    EXPECT_TRUE (card.slopeBox.isVisible());
    EXPECT_FALSE (card.gainKnob.slider.isEnabled());
    EXPECT_TRUE (card.soloPill.getToggleState());
}

//==============================================================================
// Pictures of the whole editor with the card of each kind open, for people to look at.
TEST (NodePanelSnapshot, WritesTheCardOfEveryKind)
{
    PreparedProcessor host;
    auto& processor = host.processor;

    struct Shown
    {
        int kind, type;
        float gain;
    };

    // One band of each kind, and an EQ low cut (band 7) for the slope and the greyed gain.
    const Shown bands[] = {{kindEq, 0, 4.0f}, {kindHarmonics, 0, 12.0f}, {kindTransient, 0, 5.0f}, {kindSaturation, 1, 14.0f}, {kindWidth, 2, 4.0f}, {kindDelay, 0, -6.0f}, {kindReverb, 0, -8.0f}, {kindEq, 3, 0.0f}};

    for (int b = 0; b < 8; ++b)
        setBand (processor, b, {bands[b].kind, bands[b].type, 300.0f * (float)(b + 1), bands[b].gain, 1.2f, 2});

    // Four more delay bands: band 11 is the fifth and has no slot.
    for (int b = 8; b < 12; ++b)
        setBand (processor, b, {kindDelay, 0, 150.0f * (float)(b - 6), -10.0f, 1.0f, 1});

    // Sets the mode through the parameter and not through the card, so the gain of 5 given above
    // stays as it is.
    setPlain (processor, "b2tmode", 1.0f);

    for (int b = 0; b < numBands; ++b)
        processor.engine.bandMotion[b] = 1.0f;

    // Engine values are written by hand so that the readouts show something. The harmonic levels
    // are linear: 0.08 is about -21.9 dB and 0.2 about -14.0 dB.
    processor.engine.bandGainDb[0] = 3.4f;
    processor.engine.bandLevel[0] = juce::Decibels::decibelsToGain (-21.0f);
    processor.engine.bandHarmonicsLevel[1] = 0.08f;
    processor.engine.bandHarmonicsLevel[3] = 0.2f;
    processor.engine.bandTransient[2] = 0.6f;
    processor.engine.bandGainDb[2] = 4.5f;

    // Declared after the host, so the editor is destroyed before the processor it refers to.
    SylvaretEditor editor (processor);
    auto& view = editor.mainView;

    for (const int b : {0, 1, 2, 3, 4, 5, 6, 7, 11})
    {
        // The tabs are numbered like the kinds, so the band's kind picks the tab.
        view.setTab ((int)processor.getParameterValue (bandParameterId (b, "kind")));
        view.spectrum.selectBand (b);

        // Six frames at 60 per second make 100 ms, enough for the card's 50 ms refresh to run
        // before the picture is taken.
        for (int frame = 0; frame < 6; ++frame)
            view.tick (1.0 / 60.0);

        auto& card = view.spectrum.nodePanel;
        ASSERT_TRUE (card.isVisible());
        const auto file = writeSnapshot (editor, "band-card-" + juce::String (b));
        // Only shows that a picture of some size was written; how it looks is left to the person
        // who opens it.
        EXPECT_GT (file.getSize(), 1000);

        // A close-up at twice the size, where small text can be read.
        const auto closeUp = editor.createComponentSnapshot (editor.getLocalArea (&card, card.getLocalBounds()).expanded (6), true, 2.0f);
        juce::FileOutputStream out (snapshotFolder().getChildFile ("band-card-" + juce::String (b) + "-close.png"));
        // A FileOutputStream opens an existing file at its end. Going back to the start and
        // truncating replaces the picture of an earlier run instead of adding to it.
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (closeUp, out));
    }
}
} // namespace
