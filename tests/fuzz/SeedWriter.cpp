/*
 * Fills a corpus folder, given as the one argument, with a subfolder of inputs for each target.
 * Processors are brought into a state in memory, and their own save calls produce most of the
 * files; a few short states are spelled out by hand. The order matters: HOME is redirected before
 * JUCE starts, each save precedes the copy of its file, and the temporary home goes last, once the
 * processors are destroyed.
 */
#include "processor/ReferenceSpectrum.h"
#include "processor/SettingsFile.h"
#include "processor/StepPatterns.h"
#include "processor/SylvaretProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

// Writes the fuzz targets' seed corpus: files as the plug-in itself saves them, from a plain
// state, a busy one and a few factory programs.
namespace
{
void randomise (SylvaretProcessor& p, int seed)
{
    // A fixed seed gives the same sequence on each run, and two different seeds on one processor
    // give two different states.
    juce::Random rng (seed);

    // About one parameter in three is moved; the rest keep the value they had, so a second call
    // builds on the first.
    for (auto* param : p.getParameters())
        if (rng.nextInt (3) == 0)
            param->setValueNotifyingHost (rng.nextFloat());

    // Touches bands 0, 5, 10 and 15 only, and in each of them steps 0, 3, 6 and so on.
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < numSteps; k += 3)
            p.setStep (b * 5, k, rng.nextFloat());

    // A slope falling 0.1 per point with up to 1 of noise added: point 0 lands in -20 to -19,
    // point 10 in -21 to -20.
    for (int i = 0; i < numReferencePoints; ++i)
        p.matchReference[(size_t)i] = -20.0f - 0.1f * (float)i + rng.nextFloat();

    p.hasMatchReference = true;
    p.parameters.state.setProperty ("matchRefName", "mix reference.wav", nullptr);
}

// Of a 109-byte blob, the 100 bytes from offset 8 are written. The subtraction is unsigned, so it
// relies on a blob of at least 9 bytes.
void writeStateText (SylvaretProcessor& p, const juce::File& file)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    // The XML without JUCE's 8-byte wrapper and its closing NUL: the target wraps it again.
    file.replaceWithData (juce::addBytesToPointer (blob.getData(), 8), blob.getSize() - 9);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: fuzz_seed_writer <corpus folder>\n");
        return 1;
    }

    // A relative argument is resolved against the working directory; an absolute one is used as it
    // is.
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The process id in the name keeps writers running side by side out of each other's folder.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sylvaret-seed-home-" + juce::String (getpid()), "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    {
        // Declared first in this block, so it is destroyed last and outlives every processor
        // below.
        juce::ScopedJuceInitialiser_GUI juce;

        const auto folder = [&corpus] (const char* name)
        {
            auto f = corpus.getChildFile (name);
            f.createDirectory();
            return f;
        };

        const auto hostState = folder ("host_state");
        const auto presetFile = folder ("preset_file");
        const auto settings = folder ("settings_file");
        const auto capture = folder ("capture_file");
        const auto spectrumText = folder ("spectrum_text");

        SylvaretProcessor plain;
        writeStateText (plain, hostState.getChildFile ("plain.xml"));
        plain.saveUserPreset (presetFile.getChildFile ("plain.svpreset"));
        // The copy takes whatever the settings file holds at that moment, so it has to follow the
        // save and come before the busy processor saves over it.
        plain.saveSettings();
        settingsFile().copyFileTo (settings.getChildFile ("defaults.xml"));

        SylvaretProcessor busy;
        randomise (busy, 7);
        // Copying between the two randomise calls is what makes the slots differ.
        busy.copyToOtherSlot();
        randomise (busy, 8);
        writeStateText (busy, hostState.getChildFile ("busy.xml"));

        // With its wrapper left on, this blob takes the host state target's other branch, which
        // hands the bytes over unchanged.
        juce::MemoryBlock wrapped;
        busy.getStateInformation (wrapped);
        hostState.getChildFile ("busy-wrapped.bin").replaceWithData (wrapped.getData(), wrapped.getSize());

        busy.saveUserPreset (presetFile.getChildFile ("busy.svpreset"));

        // Set only after the busy state and preset were written, so these three values reach
        // changed.xml but not those files.
        busy.parameters.state.setProperty ("anaTilt", 6.0, nullptr);
        busy.parameters.state.setProperty ("fps", 2, nullptr);
        busy.parameters.state.setProperty ("anaSc", false, nullptr);
        busy.saveSettings();
        settingsFile().copyFileTo (settings.getChildFile ("changed.xml"));

        capture.getChildFile ("capture.txt").replaceWithText (formatSpectrum (busy.matchReference), false, false, "\r\n");
        spectrumText.getChildFile ("spectrum.txt").replaceWithText (formatSpectrum (busy.matchReference));
        spectrumText.getChildFile ("steps.txt").replaceWithText (busy.parameters.state["steps0"].toString());

        // Small states of the same form, so that mutations of them stay cheap to run.
        const auto steps = formatStepsText ({1.0f, 0.0f, 0.5f, 0.25f, 1.0f, 0.0f, 0.5f, 0.25f, 1.0f, 0.0f, 0.5f, 0.25f, 1.0f, 0.0f, 0.5f, 0.25f});
        const auto smallState = "<SYLVARET schema=\"2\" preset=\"3\" steps3=\"" + steps + "\" matchRef=\"" + formatSpectrum (busy.matchReference) + "\" matchRefName=\"mix.wav\" anaTilt=\"6\" fps=\"2\"><PARAM id=\"out\" value=\"3.5\"/><PARAM id=\"b0on\" value=\"1\"/>"
                                                                                                                                                    "<PARAM id=\"b0harm\" value=\"0.5\"/><PARAM id=\"b0kind\" value=\"0\"/><AB active=\"1\"><SYLVARET><PARAM id=\"mix\" value=\"0.5\"/></SYLVARET><Empty/></AB></SYLVARET>";
        hostState.getChildFile ("small.xml").replaceWithText (smallState);
        presetFile.getChildFile ("small.svpreset").replaceWithText (smallState);
        // Unlike the small state, this one has no schema attribute and no kind parameter for its
        // band.
        hostState.getChildFile ("legacy.xml").replaceWithText ("<SYLVARET><PARAM id=\"b2on\" value=\"1\"/><PARAM id=\"b2harm\" value=\"0.5\"/><PARAM id=\"b2gain\" value=\"3\"/></SYLVARET>");

        // A new processor for each program, so nothing carries over from the one before.
        for (const auto program : {1, 17, 42, 80})
        {
            SylvaretProcessor p;
            p.setCurrentProgram (program);
            writeStateText (p, hostState.getChildFile ("program" + juce::String (program) + ".xml"));
            p.saveUserPreset (presetFile.getChildFile ("program" + juce::String (program) + ".svpreset"));
        }
    }

    home.deleteRecursively();
    return 0;
}
