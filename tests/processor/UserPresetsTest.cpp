/*
 * Saves processor states as preset files and loads them into other processors, comparing
 * parameters, patterns, tree properties, the held reference and the undo history. Loading acts as
 * a merge: parameters come from the file, display settings already in the live tree stay, and a
 * held reference gives way only to a preset that brings its own. A file that is refused changes
 * nothing. The tests work in the one folder that presetsFolder() returns, which the fixture
 * deletes before and after each of them.
 */
#include "processor/ReferenceSpectrum.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
class PresetFixture : public ::testing::Test
{
protected:
    // Deleting beforehand as well covers a run that was cut off before its TearDown. The folder
    // goes with all its content, so it must hold nothing worth keeping.
    void SetUp() override { SylvaretProcessor::presetsFolder().deleteRecursively(); }
    void TearDown() override { SylvaretProcessor::presetsFolder().deleteRecursively(); }

    // Only builds the path; neither the folder nor the file is created here. Tests that write
    // without saveUserPreset must make the folder themselves.
    static juce::File presetFile (const juce::String& name)
    {
        return SylvaretProcessor::presetsFolder().getChildFile (name + ".svpreset");
    }

    // copyState first flushes pending parameter values into the tree, so the text also shows
    // changes the tree's timer has not yet picked up.
    static juce::String stateText (SylvaretProcessor& p)
    {
        return p.parameters.copyState().toXmlString();
    }

    // Falls by a quarter per point, so an offset of 1 gives 1, 0.75, 0.5 and so on. No two
    // neighbours are equal, which exposes shifted values, and quarters are exact in a float, so
    // the tests can compare whole arrays with ==.
    static std::array<float, numReferencePoints> rampReference (float offset)
    {
        std::array<float, numReferencePoints> values;
        for (int i = 0; i < numReferencePoints; ++i)
            values[(size_t)i] = offset - 0.25f * (float)i;
        return values;
    }
};
} // namespace

TEST_F (PresetFixture, RoundTripKeepsTheLiveEditorSettingsAndNamesThePreset)
{
    SylvaretProcessor source;
    setParameter (source, "b0on", 1.0f);
    setParameter (source, "b0freq", 1234.0f);
    setParameter (source, "b0kind", 3.0f);
    setParameter (source, "out", -3.0f);
    source.setStep (2, 7, 0.25f);
    auto& sourceState = source.parameters.state;
    sourceState.setProperty ("fps", 2, nullptr);
    sourceState.setProperty ("anaTilt", 0.0, nullptr);
    sourceState.setProperty ("uiTab", 6, nullptr);
    sourceState.setProperty ("userPresetName", "Something older", nullptr);

    const auto file = presetFile ("Warm Vox");
    ASSERT_TRUE (source.saveUserPreset (file)); // creates the presets folder

    // Reads the file without the loader, to see what was stored and not what loading makes of it.
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SYLVARET");
    EXPECT_FALSE (xml->hasAttribute ("userPresetName"));
    EXPECT_EQ (xml->getChildByName ("AB"), nullptr);
    EXPECT_EQ (xml->getIntAttribute ("fps"), 2);
    EXPECT_EQ (sourceState["userPresetName"].toString(), "Something older"); // saving changes nothing live

    // The target starts out different wherever the outcome matters: "fps" is 0 against 2 and
    // "uiTab" 1 against 6, so a kept value can be told from a loaded one. "b5on" is on here but
    // was never set in the source, so it must go back to 0.
    SylvaretProcessor target;
    auto& targetState = target.parameters.state;
    targetState.setProperty ("fps", 0, nullptr);
    targetState.setProperty ("uiTab", 1, nullptr);
    setParameter (target, "b5on", 1.0f);
    // Leaves a step in the history, so that the last check can show that loading cleared it.
    editAsUser (target, "mix", 0.5f);
    ASSERT_TRUE (target.undoManager.canUndo());

    ASSERT_TRUE (target.loadUserPreset (file));

    EXPECT_FLOAT_EQ (target.getParameterValue ("b0on"), 1.0f);
    EXPECT_NEAR (target.getParameterValue ("b0freq"), 1234.0f, 0.5f);
    EXPECT_FLOAT_EQ (target.getParameterValue ("b0kind"), 3.0f);
    EXPECT_NEAR (target.getParameterValue ("out"), -3.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (target.getParameterValue ("b5on"), 0.0f);
    EXPECT_TRUE (target.ownPattern[2].load());
    EXPECT_FLOAT_EQ (target.getStep (2, 7), 0.25f);

    // The display settings in force stay; only those the live tree lacks come from the preset.
    EXPECT_EQ ((int)targetState["fps"], 0);
    EXPECT_EQ ((int)targetState["uiTab"], 1);
    EXPECT_DOUBLE_EQ ((double)targetState["anaTilt"], 4.5);

    // The name comes from the file, "Warm Vox.svpreset" without its extension, and not from the
    // older name in the source's tree.
    EXPECT_EQ (targetState["userPresetName"].toString(), "Warm Vox");
    EXPECT_EQ (targetState.getType().toString(), "SYLVARET");

    // Flushes values still pending from the load into the tree first; a change recorded as
    // undoable at that point would show up in the check below.
    target.parameters.copyState();
    EXPECT_FALSE (target.undoManager.canUndo());
}

TEST_F (PresetFixture, ASettingTheLiveTreeLacksComesFromThePreset)
{
    SylvaretProcessor source;
    source.parameters.state.setProperty ("fps", 2, nullptr);
    source.parameters.state.setProperty ("anaTilt", 0.0, nullptr);
    const auto file = presetFile ("Fast");
    ASSERT_TRUE (source.saveUserPreset (file));

    SylvaretProcessor target; // no "fps" yet
    // Guards the premise: if a new processor ever came with "fps" set, the check for 2 would no
    // longer test a missing setting.
    ASSERT_FALSE (target.parameters.state.hasProperty ("fps"));
    ASSERT_TRUE (target.loadUserPreset (file));

    EXPECT_EQ ((int)target.parameters.state["fps"], 2);
    EXPECT_DOUBLE_EQ ((double)target.parameters.state["anaTilt"], 4.5);
}

TEST_F (PresetFixture, ALowerCaseRootLoads)
{
    SylvaretProcessor source;
    setParameter (source, "b1on", 1.0f);
    auto xml = source.parameters.copyState().createXml();
    // saveUserPreset would write the usual root, so this file is built by hand, folder included.
    xml->setTagName ("sylvaret");
    const auto file = presetFile ("lower");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (xml->writeTo (file));

    SylvaretProcessor target;
    ASSERT_TRUE (target.loadUserPreset (file));
    EXPECT_FLOAT_EQ (target.getParameterValue ("b1on"), 1.0f);

    // The live tree keeps its own type, so later saves write the usual root.
    EXPECT_EQ (target.parameters.state.getType().toString(), "SYLVARET");
}

TEST_F (PresetFixture, AFileThatIsNotAPresetChangesNothing)
{
    SylvaretProcessor source;
    setParameter (source, "b0on", 1.0f);
    const auto valid = source.parameters.copyState().toXmlString();

    // The 200000 elements are complete and would switch "b0on" on, but the text breaks off inside
    // a tag. At 28 characters each they come to 5.6 million, and none of them may reach the
    // parameters.
    juce::String huge = "<?xml version=\"1.0\"?>\n<SYLVARET>";
    huge << juce::String::repeatedString ("<PARAM id=\"b0on\" value=\"1\"/>", 200000) << "<PARAM id=";

    // Each level of nesting costs the parser stack: deep enough, and the host goes down with it.
    juce::String deep = "<?xml version=\"1.0\"?>\n<SYLVARET>";
    // Each opened element is closed again, so the depth is the only thing wrong with this text.
    deep << juce::String::repeatedString ("<a>", 200000) << juce::String::repeatedString ("</a>", 200000) << "</SYLVARET>";

    // Entities of a document type expand into elements (and could be read from other files).
    const juce::String entities = "<?xml version=\"1.0\"?>\n"
                                  "<!DOCTYPE SYLVARET [<!ENTITY on \"<PARAM id='b0on' value='1'/>\">]>\n"
                                  "<SYLVARET>&on;</SYLVARET>";

    const std::pair<const char*, juce::String> cases[] = {
        {"missing", {}},
        {"empty", " "},
        {"not XML", "b0on = 1"},
        {"other root", "<?xml version=\"1.0\"?>\n<SylvaretSettings quality=\"2\"/>"},
        {"truncated", valid.substring (0, valid.length() / 2)},
        {"huge and unfinished", huge},
        {"nested deeply", deep},
        {"document type", entities},
        {"binary", juce::String::repeatedString ("\x01\x7f", 1000)},
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);

        // A new target for each case keeps one case's outcome from hiding another's.
        SylvaretProcessor target;
        setParameter (target, "b3on", 1.0f);
        target.setStep (3, 0, 0.5f);
        target.parameters.state.setProperty ("userPresetName", "Current", nullptr);
        target.matchReference = rampReference (1.0f);
        target.hasMatchReference = true;
        editAsUser (target, "mix", 0.5f);

        const auto before = stateText (target);
        const auto file = presetFile (juce::String ("bad ") + name);

        // The "missing" case has no text, so no file is written and the load gets a path with
        // nothing there. That is why "empty" holds a space.
        if (text.isNotEmpty())
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text));
        }

        EXPECT_FALSE (target.loadUserPreset (file));

        // Covers what the tree holds, such as parameters and the preset name. The pattern flag and
        // the reference are members outside the tree and are checked on their own below.
        EXPECT_EQ (stateText (target), before);
        // A successful load empties the history, so a step that is still there shows the refusal
        // came before that.
        EXPECT_TRUE (target.undoManager.canUndo());
        EXPECT_TRUE (target.ownPattern[3].load());
        EXPECT_TRUE (target.hasMatchReference);
        EXPECT_EQ (target.matchReference, rampReference (1.0f));
    }
}

TEST_F (PresetFixture, AWriteThatFailsReturnsFalse)
{
    SylvaretProcessor p;
    const auto before = stateText (p);

    // A plain file where the folder should be: neither the folder nor the preset can be made.
    const auto blocker = SylvaretProcessor::presetsFolder().getChildFile ("blocker");
    // SetUp removed the presets folder, so it has to exist again before the blocking file can be
    // written into it.
    blocker.getParentDirectory().createDirectory();
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    EXPECT_FALSE (p.saveUserPreset (blocker.getChildFile ("Nope.svpreset")));
    EXPECT_EQ (stateText (p), before);
}

TEST_F (PresetFixture, TheReferenceTravelsWithPresetsAndSurvivesOneWithout)
{
    SylvaretProcessor withReference;
    // Sets the members directly and leaves the tree alone, so saving has to take the reference
    // from them.
    withReference.matchReference = rampReference (-3.0f);
    withReference.hasMatchReference = true;
    const auto referenceFile = presetFile ("With reference");
    ASSERT_TRUE (withReference.saveUserPreset (referenceFile));

    SylvaretProcessor plain;
    const auto plainFile = presetFile ("Plain");
    ASSERT_TRUE (plain.saveUserPreset (plainFile));

    SylvaretProcessor p;
    ASSERT_TRUE (p.loadUserPreset (referenceFile));
    EXPECT_TRUE (p.hasMatchReference);
    EXPECT_EQ (p.matchReference, rampReference (-3.0f));

    // A preset without a reference leaves the one in use held...
    ASSERT_TRUE (p.loadUserPreset (plainFile));
    EXPECT_TRUE (p.hasMatchReference);
    EXPECT_EQ (p.matchReference, rampReference (-3.0f));

    // ...and a preset saved now carries it, though the live tree lost its text.
    const auto resaved = presetFile ("Resaved");
    ASSERT_TRUE (p.saveUserPreset (resaved));
    const auto xml = juce::XmlDocument::parse (resaved);
    ASSERT_NE (xml, nullptr);
    // Starts from zeros, so the ramp compared below can only come from the parsed attribute.
    std::array<float, numReferencePoints> values{};
    ASSERT_TRUE (parseSpectrum (xml->getStringAttribute ("matchRef"), values));
    EXPECT_EQ (values, rampReference (-3.0f));

    // A new processor was given no reference, so whatever it holds after loading came from the
    // resaved file.
    SylvaretProcessor fresh;
    ASSERT_TRUE (fresh.loadUserPreset (resaved));
    EXPECT_TRUE (fresh.hasMatchReference);
    EXPECT_EQ (fresh.matchReference, rampReference (-3.0f));
}

TEST_F (PresetFixture, APresetWithoutAReferenceLeavesTheHeldOneNamedInTheState)
{
    SylvaretProcessor plain;
    const auto plainFile = presetFile ("Plain");
    ASSERT_TRUE (plain.saveUserPreset (plainFile));

    SylvaretProcessor p;
    // Unlike the test above, the reference here has a name, so the name can be followed through
    // the load too.
    publishReference (p, rampReference (-2.0f), "Kick.wav");
    ASSERT_TRUE (p.loadUserPreset (plainFile));

    // The reference stays in use, so the state still names and carries it: the main view shows
    // its name and a saved project restores it.
    const auto& state = p.parameters.state;
    EXPECT_TRUE (p.hasMatchReference);
    EXPECT_EQ (state["matchRefName"].toString(), "Kick.wav");
    std::array<float, numReferencePoints> text{};
    ASSERT_TRUE (parseSpectrum (state["matchRef"].toString(), text));
    EXPECT_EQ (text, rampReference (-2.0f));

    // A preset that brings a reference of its own brings its name with it.
    SylvaretProcessor withReference;
    // The offset of 4 differs from the -2 already held at each point, so a reference left in place
    // could not pass for the new one.
    publishReference (withReference, rampReference (4.0f), "Song.wav");
    const auto referenceFile = presetFile ("Song");
    ASSERT_TRUE (withReference.saveUserPreset (referenceFile));

    ASSERT_TRUE (p.loadUserPreset (referenceFile));
    EXPECT_EQ (p.matchReference, rampReference (4.0f));
    EXPECT_EQ (p.parameters.state["matchRefName"].toString(), "Song.wav");
}
