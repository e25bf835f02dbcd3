#include "EditorTestHelpers.h"
#include "MainViewControlsFixture.h"
#include "editor/EditorHelpers.h"
#include "editor/Widgets.h"
#include "tests/helpers/XInput.h"

#include <gtest/gtest.h>

#include <set>

using namespace editor_testing;

// The editor in a real window under the test display, driven as a person drives it: clicks and
// keys go through the X server to whichever window holds the pointer or the keyboard. When a
// plug-in's menu closes, a host takes the keyboard for its own window; the plug-in's shortcuts
// must reach the plug-in again all the same.
namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Component* findTitled (juce::Component& component, const juce::String& title)
{
    if (component.isShowing())
        if (auto* handler = component.getAccessibilityHandler())
            if (handler->getTitle() == title)
                return &component;

    for (auto* child : component.getChildren())
        if (auto* found = findTitled (*child, title))
            return found;

    return nullptr;
}

struct EditorOnScreen : public ::testing::Test
{
    UserFilesGuard userFiles;
    XInput input;
    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    std::unique_ptr<SylvaretEditor> editor = std::make_unique<SylvaretEditor> (processor);
    ui::SylvaretUI& view = editor->mainView;

    void SetUp() override
    {
        if (!input.isAvailable())
            GTEST_SKIP() << "needs an X display with the XTest extension";

        input.showHostWindow();

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);

        // A click on the header's empty middle gives the plug-in's window the keys, as it would
        // for a person.
        input.click (onScreen (view, {320, 26}));
        pump (100);
        ASSERT_TRUE (view.hasKeyboardFocus (true));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
    }

    static juce::Point<int> onScreen (juce::Component& component, juce::Point<float> local)
    {
        return component.localPointToGlobal (local).roundToInt();
    }

    static juce::Point<int> centreOnScreen (juce::Component& component)
    {
        return onScreen (component, component.getLocalBounds().toFloat().getCentre());
    }

    // An item of an open menu: menus are windows of their own.
    juce::Component* menuItem (const juce::String& text)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int attempt = 0; attempt < 40; ++attempt)
        {
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent (i); window != editor.get())
                    if (auto* item = findTitled (*window, text))
                        return item;

            pump (25);
        }

        return nullptr;
    }

    // The moment a menu's window goes, the host takes the keyboard, as a host's own window does
    // once the pop-up over it is gone.
    struct HostTakesTheKeysOnClose final : public juce::ComponentListener
    {
        explicit HostTakesTheKeysOnClose (XInput& x)
            : input (x)
        {
        }

        void componentVisibilityChanged (juce::Component& c) override
        {
            if (!c.isVisible())
                take();
        }

        void componentBeingDeleted (juce::Component&) override { take(); }

        void take()
        {
            if (!taken)
                input.giveKeyboardToHost();

            taken = true;
        }

        XInput& input;
        bool taken = false;
    };

    void chooseFromTheMenu (const juce::String& text)
    {
        auto* item = menuItem (text);
        ASSERT_NE (item, nullptr) << text;

        HostTakesTheKeysOnClose host (input);
        juce::Component::SafePointer<juce::Component> window (item->getTopLevelComponent());
        window->addComponentListener (&host);

        // A menu takes a click only once the pointer has come over the item and it has been
        // open for a moment.
        input.moveTo (centreOnScreen (*item) + juce::Point<int> (-3, 0));
        pump (100);
        input.moveTo (centreOnScreen (*item));
        pump (300);
        input.click (centreOnScreen (*item));
        pump (250);

        if (window != nullptr)
            window->removeComponentListener (&host);

        ASSERT_TRUE (host.taken) << "the menu is still open";
    }

    void pressUndo()
    {
        input.pressKeys ({"Control_L", "z"});
        pump (150);
    }

    void flush() { juce::ignoreUnused (processor.parameters.copyState()); }

    float band (int b, const char* suffix) { return processor.getParameterValue (bandParameterId (b, suffix)); }

    int bandsOn()
    {
        auto n = 0;

        for (int b = 0; b < numBands; ++b)
            n += band (b, "on") > 0.5f ? 1 : 0;

        return n;
    }
};

TEST_F (EditorOnScreen, CtrlZReachesTheUndoAfterTheNodeMenu)
{
    view.setTab (0);
    ASSERT_EQ (view.spectrum.addBand (view.spectrum.getLocalBounds().toFloat().getCentre(), 0), 0);
    flush();

    input.click (onScreen (view.spectrum, view.spectrum.nodePosition (0)), 3);
    chooseFromTheMenu ("Duplicate band");
    flush();
    ASSERT_EQ (bandsOn(), 2);
    ASSERT_EQ (processor.undoManager.getUndoDescription(), "Duplicate band");

    pressUndo();
    EXPECT_EQ (bandsOn(), 1);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Add band");
}

TEST_F (EditorOnScreen, CtrlZReachesTheUndoAfterTheKindMenu)
{
    view.setTab (1);
    const auto empty = view.spectrum.getLocalBounds().toFloat().getCentre();
    input.click (onScreen (view.spectrum, empty), 3);
    chooseFromTheMenu ("Saturation");
    flush();
    ASSERT_EQ (bandsOn(), 1);
    ASSERT_EQ (band (0, "kind"), (float)kindSaturation);

    pressUndo();
    EXPECT_EQ (bandsOn(), 0);
}

TEST_F (EditorOnScreen, CtrlZReachesTheUndoAfterThePresetMenu)
{
    // Set by the host: no step of the user's, but the program's load changes it.
    setPlain (processor, "out", 3.0f);
    flush();

    input.click (centreOnScreen (view.presetNameButton));
    chooseFromTheMenu ("INIT");
    flush();
    ASSERT_NEAR (processor.getParameterValue ("out"), 0.0f, 1e-4f);

    pressUndo();
    EXPECT_NEAR (processor.getParameterValue ("out"), 3.0f, 1e-4f);
}

// SAVE opens the dialog over the plug-in with its name field taking the keys: what is typed is
// the name, Return saves, and Ctrl+Z afterwards is the plug-in's again.
TEST_F (EditorOnScreen, TheSaveDialogTakesTheTypedNameAndGivesTheKeysBack)
{
    {
        const auto edit = ui::beginUndoTransaction (processor);
        ui::setParameterWithGesture (processor, "mix", 0.4f);
    }
    flush();

    input.click (centreOnScreen (view.saveButton));
    pump (200);

    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &view);
    EXPECT_TRUE (editor->getScreenBounds().contains (dialog->getScreenBounds()));

    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedText(), "My SYLVARET");

    input.type ("bright keys");
    input.pressKeys ({"Return"});
    pump (200);

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (SylvaretProcessor::presetsFolder().getChildFile ("bright keys.svpreset").existsAsFile());
    EXPECT_FALSE (SylvaretProcessor::presetsFolder().getChildFile ("My SYLVARET.svpreset").exists());
    EXPECT_EQ (processor.parameters.state["userPresetName"].toString(), "bright keys");

    pressUndo();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 1.0f, 1e-4f);
}
// Watches what a knob's strip shows each time the window paints it.
class StripWatch final : public juce::CachedComponentImage
{
public:
    // The knob owns the watch from here on.
    static StripWatch& attachTo (ui::Knob& knob)
    {
        auto* watch = new StripWatch (knob);
        knob.setCachedComponentImage (watch);
        return *watch;
    }

    void paint (juce::Graphics& g) override
    {
        knob.paintEntireComponent (g, false);

        const auto strip = knob.getLocalBounds().withTop (knob.getHeight() - std::min (knob.getHeight(), 15));

        if (g.clipRegionIntersects (strip))
        {
            ++paints;
            showedValue = knob.slider.isMouseOverOrDragging (false);
        }
    }

    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    int paints = 0;
    bool showedValue = false;

private:
    explicit StripWatch (ui::Knob& k)
        : knob (k)
    {
    }

    ui::Knob& knob;
};

void collectKnobs (juce::Component& component, std::vector<ui::Knob*>& knobs)
{
    if (!component.isShowing())
        return;

    if (auto* knob = dynamic_cast<ui::Knob*> (&component))
        knobs.push_back (knob);

    for (auto* child : component.getChildren())
        collectKnobs (*child, knobs);
}

// Every knob of every page, the band card's and the motion card's included, shows its value
// while the pointer is over it and its caption again once it has left; what counts is what the
// window paints.
TEST_F (EditorOnScreen, EveryKnobShowsItsValueOnHoverAndItsCaptionAfterwards)
{
    const auto away = onScreen (view, {320, 26});
    std::set<ui::Knob*> tested;

    for (int tab = 0; tab < 9; ++tab)
    {
        view.setTab (tab);

        // A band of this page's kind with its card open (the motion card on the motion page).
        if (tab != 7)
        {
            const auto slot = view.spectrum.addBand (view.spectrum.getLocalBounds().toFloat().getCentre(), tab == 8 ? 0 : tab);
            ASSERT_GE (slot, 0);
            view.spectrum.selectBand (slot);
        }

        pump (100);
        std::vector<ui::Knob*> knobs;
        collectKnobs (*editor, knobs);

        for (auto* knob : knobs)
        {
            if (!tested.insert (knob).second)
                continue;

            SCOPED_TRACE ("tab " + juce::String (tab) + ", knob " + knob->name);
            auto& watch = StripWatch::attachTo (*knob);

            input.moveTo (centreOnScreen (knob->slider));
            pump (150);
            EXPECT_GT (watch.paints, 0);
            EXPECT_TRUE (watch.showedValue);

            watch.paints = 0;
            input.moveTo (away);
            pump (150);
            EXPECT_GT (watch.paints, 0);
            EXPECT_FALSE (watch.showedValue);

            knob->setCachedComponentImage (nullptr);
        }

        view.spectrum.selectBand (-1);
    }

    EXPECT_GE (tested.size(), 30u);
}

// A drag that ends outside the knob leaves the caption, not the last value.
TEST_F (EditorOnScreen, AKnobDraggedAndLetGoElsewhereShowsItsCaptionAgain)
{
    auto& knob = view.outputKnob;
    auto& watch = StripWatch::attachTo (knob);
    const auto start = centreOnScreen (knob.slider);

    input.moveTo (start);
    pump (100);
    input.press (start);
    for (int step = 1; step <= 8; ++step)
    {
        input.moveTo (start + juce::Point<int> (0, -12 * step));
        pump (30);
    }
    input.release();
    pump (150);

    EXPECT_GT (processor.getParameterValue ("out"), 0.5f);
    watch.paints = 0;
    pump (150);
    EXPECT_FALSE (watch.showedValue);

    knob.setCachedComponentImage (nullptr);
}
} // namespace
