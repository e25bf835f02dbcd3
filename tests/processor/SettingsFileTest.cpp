#include "processor/SettingsFile.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testing_helpers;

namespace
{
// Every test starts and ends without a settings file, so instances built by other tests in
// the same run start from the built-in defaults.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { settingsFile().getParentDirectory().deleteRecursively(); }

    static void writeSettings (const juce::String& text)
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    static int quality (SylvaretProcessor& p) { return (int)p.getParameterValue ("quality"); }
};

juce::File home()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}
} // namespace

TEST (SettingsLocations, ResolveUnderTheTestHome)
{
    // The test binary points HOME at a temporary folder; every per-user file must land there.
    const auto root = home();
    ASSERT_TRUE (root.isDirectory());
    ASSERT_TRUE (root.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));

    EXPECT_EQ (settingsFile(), root.getChildFile (".config/Tessvale Audio/Sylvaret/settings.xml"));
    EXPECT_EQ (capturedReferenceFile(), root.getChildFile (".config/Tessvale Audio/Sylvaret/captured-reference.txt"));
    EXPECT_EQ (SylvaretProcessor::presetsFolder(), root.getChildFile ("Music/Tessvale Audio/Sylvaret Presets"));
}

TEST_F (SettingsFixture, WithoutAFileAnInstanceStartsFromTheBuiltInDefaults)
{
    SylvaretProcessor p;
    const auto& state = p.parameters.state;

    EXPECT_EQ (quality (p), 1);
    for (const auto* key : {"anaPre", "anaPost", "anaSc", "anaLayer", "tooltips"})
        EXPECT_TRUE ((bool)state[key]) << key;
    EXPECT_EQ ((int)state["anaRange"], 1);
    EXPECT_EQ ((int)state["anaSpeed"], 1);
    EXPECT_DOUBLE_EQ ((double)state["anaTilt"], 4.5);
    EXPECT_EQ ((int)state.getProperty ("fps", 0), 0);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFixture, SaveWritesTheQualityAndTheNineKeysInOrder)
{
    SylvaretProcessor p;
    setParameter (p, "quality", 2.0f);
    p.parameters.state.setProperty ("anaTilt", 6.0, nullptr);
    p.parameters.state.setProperty ("anaSc", false, nullptr);
    p.parameters.state.setProperty ("uiTab", 5, nullptr); // never in the settings file

    p.saveSettings();

    // "fps" was never set, so it is written empty; JUCE wraps the attributes once a line's
    // attributes pass 60 characters.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<SylvaretSettings quality=\"2\" anaPre=\"1\" anaPost=\"1\" anaSc=\"0\" anaLayer=\"1\" anaRange=\"1\"\r\n"
                                  "                  anaSpeed=\"1\" anaTilt=\"6.0\" tooltips=\"1\" fps=\"\"/>\r\n";
    EXPECT_EQ (settingsFile().loadFileAsString(), expected);
}

TEST_F (SettingsFixture, ANewInstanceStartsFromTheSavedSettings)
{
    {
        SylvaretProcessor first;
        setParameter (first, "quality", 2.0f);
        first.parameters.state.setProperty ("anaTilt", 6, nullptr);
        first.parameters.state.setProperty ("anaRange", 2, nullptr);
        first.parameters.state.setProperty ("anaLayer", false, nullptr);
        first.parameters.state.setProperty ("fps", 2, nullptr);
        first.saveSettings();
    }

    SylvaretProcessor second;
    const auto& state = second.parameters.state;

    EXPECT_EQ (quality (second), 2);
    EXPECT_EQ ((int)state["anaRange"], 2);
    EXPECT_DOUBLE_EQ ((double)state["anaTilt"], 6.0);
    EXPECT_FALSE ((bool)state["anaLayer"]);
    EXPECT_TRUE ((bool)state["anaPre"]);
    EXPECT_EQ ((int)state["fps"], 2);

    // The settings' quality is where the instance starts, not an edit to undo.
    second.parameters.copyState();
    EXPECT_FALSE (second.undoManager.canUndo());

    // What the second instance saves is what the first one wrote.
    const auto firstText = settingsFile().loadFileAsString();
    second.saveSettings();
    EXPECT_EQ (settingsFile().loadFileAsString(), firstText);
}

TEST_F (SettingsFixture, ReadsAnyRootAndTurnsUnexpectedTextsIntoNumbers)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int quality;
        double tilt;
        juce::var anaPre;
        juce::var fps;
    };

    const auto doc = [] (const juce::String& attributes)
    { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Other " + attributes + "/>"; };

    const Case cases[] = {
        {"missing", {}, 1, 4.5, true, {}},
        {"empty", " ", 1, 4.5, true, {}},
        {"not XML", "quality=2 anaTilt=6", 1, 4.5, true, {}},
        {"truncated", "<?xml version=\"1.0\"?>\n<SylvaretSettings quality=\"2\" anaTi", 1, 4.5, true, {}},
        {"other root", doc ("quality=\"2\" anaTilt=\"6\""), 2, 6.0, true, {}},
        {"empty fps", doc ("fps=\"\""), 1, 4.5, true, 0},
        {"words", doc ("quality=\"banana\" anaTilt=\"steep\" anaPre=\"yes\""), 0, 0.0, 0, {}},
        {"spelled booleans", doc ("anaPre=\"false\" fps=\"true\""), 1, 4.5, false, true},
        {"upper-case boolean", doc ("anaPre=\"TRUE\""), 1, 4.5, 0, {}},
        {"quality above", doc ("quality=\"7\""), 2, 4.5, true, {}},
        {"quality below", doc ("quality=\"-3\""), 0, 4.5, true, {}},
        {"not finite", doc ("anaTilt=\"nan\" fps=\"inf\""), 1, 0.0, true, 0},
        {"unknown keys", doc ("uiTab=\"7\" colour=\"red\""), 1, 4.5, true, {}},
        {"nested deeply", "<Other quality=\"2\">" + juce::String::repeatedString ("<a>", 200000) + "</Other>", 1, 4.5, true, {}},
        {"document type", "<!DOCTYPE Other [<!ENTITY q \"2\">]><Other quality=\"&q;\"/>", 1, 4.5, true, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().getParentDirectory().deleteRecursively();

        if (c.text.isNotEmpty())
            writeSettings (c.text);

        SylvaretProcessor p;
        const auto& state = p.parameters.state;

        EXPECT_EQ (quality (p), c.quality);
        EXPECT_DOUBLE_EQ ((double)state["anaTilt"], c.tilt);
        EXPECT_TRUE (state["anaPre"].equalsWithSameType (c.anaPre)) << state["anaPre"].toString();
        EXPECT_TRUE (state["fps"].equalsWithSameType (c.fps)) << state["fps"].toString();
        EXPECT_FALSE (state.hasProperty ("uiTab"));
        EXPECT_FALSE (state.hasProperty ("colour"));
    }
}

TEST_F (SettingsFixture, ResetDeletesTheFileAndRestoresTheDefaults)
{
    auto p = std::make_unique<SylvaretProcessor>();
    setParameter (*p, "quality", 0.0f);
    auto& state = p->parameters.state;
    state.setProperty ("anaTilt", 9.0, nullptr);
    state.setProperty ("anaPost", false, nullptr);
    state.setProperty ("anaSpeed", 2, nullptr);
    state.setProperty ("fps", 1, nullptr);
    state.setProperty ("uiTab", 3, nullptr);
    p->saveSettings();
    ASSERT_TRUE (settingsFile().existsAsFile());

    p->resetSettings();

    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (quality (*p), 1);
    EXPECT_DOUBLE_EQ ((double)state["anaTilt"], 4.5);
    EXPECT_TRUE ((bool)state["anaPost"]);
    EXPECT_EQ ((int)state["anaSpeed"], 1);
    EXPECT_TRUE (state["fps"].equalsWithSameType (0));
    EXPECT_EQ ((int)state["uiTab"], 3);

    // Later instances start from the built-in defaults again.
    p.reset();
    SylvaretProcessor next;
    EXPECT_EQ (quality (next), 1);
    EXPECT_DOUBLE_EQ ((double)next.parameters.state["anaTilt"], 4.5);
}
