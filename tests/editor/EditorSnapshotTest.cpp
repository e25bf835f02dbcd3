#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// Renders the whole editor with a few bands and audio in the rings, one picture per page, into
// the snapshot folder (SYLVARET_SNAPSHOT_DIR, else /tmp/sylvaret-snapshots) for people to look at.
TEST (EditorSnapshot, WritesThePagesAsPictures)
{
    PreparedProcessor host;
    auto& processor = host.processor;

    setBand (processor, 0, {kindEq, 3, 40.0f, 0.0f, 0.7071f, 2});
    setBand (processor, 1, {kindEq, 0, 250.0f, 4.5f, 1.2f, 1});
    setBand (processor, 2, {kindEq, 0, 3200.0f, -5.0f, 2.5f, 1});
    setBand (processor, 3, {kindEq, 2, 9000.0f, 3.0f, 0.7f, 1});
    setBand (processor, 4, {kindSaturation, 0, 1800.0f, 14.0f, 0.9f, 1});
    setBand (processor, 5, {kindWidth, 2, 6000.0f, 5.0f, 0.7f, 1});
    setBand (processor, 6, {kindHarmonics, 0, 900.0f, -10.0f, 1.0f, 1});
    setPlain (processor, "resoOn", 1.0f);

    for (int k = 0; k < numResonanceBands; ++k)
    {
        const auto x = (float)k / (float)numResonanceBands;
        processor.engine.resonanceCut[k] = 3.0f * std::exp (-std::pow ((x - 0.62f) * 18.0f, 2.0f));
        processor.engine.resonanceSuppressor.liftDisplay[k] = 1.5f * std::exp (-std::pow ((x - 0.3f) * 14.0f, 2.0f));
    }

    // Half a second of a tone over noise through the real audio callback fills the rings.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (11);

    for (int n = 0; n < 48; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const auto t = (double)(n * 512 + i) / 48000.0;
                block.setSample (ch, i, 0.3f * (float)std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + 0.05f * (random.nextFloat() - 0.5f));
            }

        processor.processBlock (block, midi);
    }

    // Bands standing still: full motion depth and their own gains, as the engine reports them.
    for (int b = 0; b < numBands; ++b)
    {
        processor.engine.bandMotion[b] = 1.0f;
        processor.engine.bandGainDb[b] = processor.getParameterValue (bandParameterId (b, "gain"));
    }

    // Live readouts with something to say: a reference, a followed note, a busy transient page.
    processor.hasMatchReference = true;
    processor.parameters.state.setProperty ("matchRefName", "Reference mix.wav", nullptr);
    processor.capturedSeconds = 7.4;
    setPlain (processor, "pfOn", 1.0f);
    setPlain (processor, "autoGain", 1.0f);
    processor.engine.pitchHz = 110.0f;
    processor.engine.pitchConfidence = 0.8f;
    processor.engine.layerLevel = 0.25f;
    processor.engine.resonanceAverageCut = 2.3f;
    processor.engine.autoGainDb = 1.2f;
    processor.engine.bandHarmonicsLevel[4] = 0.05f;

    for (int i = 0; i < 9; ++i)
    {
        setBand (processor, 8 + i, {kindTransient, 0, 80.0f * std::pow (1.6f, (float)i), 4.0f, 1.0f, 1});
        processor.engine.bandTransient[8 + i] = 0.1f * (float)(i + 1);
    }

    SylvaretEditor editor (processor);
    auto& view = editor.mainView;

    for (int page = 0; page < 9; ++page)
    {
        view.setTab (page);

        if (page == 0)
            view.spectrum.selectBand (2);

        for (int frame = 0; frame < 12; ++frame)
            view.tick (1.0 / 60.0);

        const auto file = writeSnapshot (editor, "editor-page-" + juce::String (page));
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_GT (file.getSize(), 1000);
    }

    view.setTab (3);
    view.onSetupClicked();
    EXPECT_TRUE (writeSnapshot (editor, "editor-settings").existsAsFile());

    view.setTab (1);
    view.onHelpClicked();
    EXPECT_TRUE (writeSnapshot (editor, "editor-help").existsAsFile());
    view.onHelpCloseClicked();

    view.showToast ("A message on the line", 2.5);
    editor.setBoundsConstrained ({0, 0, 826, 504});
    EXPECT_TRUE (writeSnapshot (editor, "editor-smallest").existsAsFile());

    std::cout << "Editor snapshots in " << snapshotFolder().getFullPathName() << std::endl;
}
} // namespace
