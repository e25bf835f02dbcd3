#include "editor/FrameSignature.h"

#include "EditorTestHelpers.h"
#include "editor/Look.h"
#include "editor/SpectrumView.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_testing;

namespace
{
struct SignatureFixture : public ::testing::Test
{
    SignatureFixture()
    {
        view.setBounds (0, 0, 1156, 486);
        setBand (processor, 0, {kindEq, 0, 1000.0f, 3.0f, 1.0f, 1});
        setBand (processor, 1, {kindSaturation, 0, 3000.0f, 6.0f, 1.0f, 1});
        pushNoise (processor.preFifo, 0.3f, 16384, 1);
        pushNoise (processor.postFifo, 0.2f, 16384, 2);
        view.tick (1.0 / 60.0);
    }

    juce::uint64 now() const { return signature.of (view); }

    float saved = 0.0f; // an engine value a change replaced

    PreparedProcessor host;
    SylvaretProcessor& processor = host.processor;
    ui::Look look;
    ui::SpectrumView view{processor, look};
    ui::FrameSignature signature{processor};
};

struct Change
{
    const char* name;
    std::function<void (SignatureFixture&)> apply, undo;
};
} // namespace

// Anything a frame draws besides the moving curves is in the signature: when it changes, the
// kept parts of the picture must be painted again, so the signature must change with it. Each
// change is made on its own and then undone; undoing it gives the first signature back, so the
// signature is the state's alone, not its history's.
TEST_F (SignatureFixture, ChangesWithEverythingTheFrameDrawsBesidesTheCurves)
{
    using F = SignatureFixture;
    const Change changes[] = {
        {"a band's gain", [] (F& f)
         { setPlain (f.processor, bandParameterId (0, "gain"), 4.5f); },
         [] (F& f)
         { setPlain (f.processor, bandParameterId (0, "gain"), 3.0f); }},
        {"a band switched off", [] (F& f)
         { setPlain (f.processor, bandParameterId (1, "on"), 0.0f); },
         [] (F& f)
         { setPlain (f.processor, bandParameterId (1, "on"), 1.0f); }},
        {"the resonance overlay", [] (F& f)
         { setPlain (f.processor, "resoOn", 1.0f); },
         [] (F& f)
         { setPlain (f.processor, "resoOn", 0.0f); }},
        {"a band's gain as the engine moves it", [] (F& f)
         { f.saved = f.processor.engine.bandGainDb[0]; f.processor.engine.bandGainDb[0] = f.saved + 2.25f; },
         [] (F& f)
         { f.processor.engine.bandGainDb[0] = f.saved; }},
        {"a band's motion", [] (F& f)
         { f.saved = f.processor.engine.bandMotion[1]; f.processor.engine.bandMotion[1] = f.saved + 0.5f; },
         [] (F& f)
         { f.processor.engine.bandMotion[1] = f.saved; }},
        {"the followed pitch", [] (F& f)
         { f.saved = f.processor.engine.pitchHz; f.processor.engine.pitchHz = f.saved + 220.0f; },
         [] (F& f)
         { f.processor.engine.pitchHz = f.saved; }},
        {"a soloed band", [] (F& f)
         { f.processor.soloBand = 1; },
         [] (F& f)
         { f.processor.soloBand = -1; }},
        {"the page", [] (F& f)
         { f.view.setMode (3); },
         [] (F& f)
         { f.view.setMode (0); }},
        {"the selection", [] (F& f)
         { f.view.setSelection ({0, 1}); },
         [] (F& f)
         { f.view.setSelection ({}); }},
        {"the node under the mouse", [] (F& f)
         { f.view.hoverNode = 1; },
         [] (F& f)
         { f.view.hoverNode = -1; }},
        {"the marquee", [] (F& f)
         { f.view.marquee = {10.0f, 20.0f, 30.0f, 40.0f}; },
         [] (F& f)
         { f.view.marquee = {}; }},
        {"the frozen curve", [] (F& f)
         { f.view.freeze = true; },
         [] (F& f)
         { f.view.freeze = false; }},
        {"the size", [] (F& f)
         { f.view.setSize (900, 400); },
         [] (F& f)
         { f.view.setSize (1156, 486); }},
    };

    for (const auto& change : changes)
    {
        const auto before = now();
        EXPECT_EQ (now(), before) << change.name << ": the same state, another answer";

        change.apply (*this);
        EXPECT_NE (now(), before) << change.name;

        change.undo (*this);
        EXPECT_EQ (now(), before) << change.name << ": undone";
    }
}

// The curves move every frame while the rest holds still: the strips that follow them rely on
// the signature staying put.
TEST_F (SignatureFixture, HoldsStillWhileOnlyTheCurvesMove)
{
    const auto before = now();

    pushNoise (processor.preFifo, 0.6f, 8192, 7);
    pushNoise (processor.postFifo, 0.05f, 8192, 8);

    for (int k = 0; k < numResonanceBands; ++k)
        processor.engine.resonanceCut[k] = 2.0f + (float)(k % 3);

    for (int frame = 0; frame < 5; ++frame)
        view.tick (1.0 / 60.0);

    ASSERT_TRUE (view.inputCurve.valid);
    EXPECT_EQ (now(), before);
}
