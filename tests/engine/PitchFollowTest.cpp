#include "engine/BandEngine.h"
#include "tests/engine/EngineTestRig.h"

#include <gtest/gtest.h>

// Pitch follow measured in the engine's output and in its control signals: a detected tone
// gains its harmonics H2..H6 at the levels the amounts give, and nothing is added whenever
// pitch follow must stay silent.

using namespace engine_rig;

namespace
{
constexpr double fs = 48000.0;
constexpr int window = 4800; // whole periods of 220 Hz and its harmonics

EngineParams followParams()
{
    auto p = layoutDefaults();
    p.pfOn = true;
    p.pfAmount = 1.0f;
    return p;
}
} // namespace

class PitchFollowLevels : public ::testing::TestWithParam<int>
{
};

TEST_P (PitchFollowLevels, AddsTheNotesHarmonicsAtTheirAmounts)
{
    const auto numChannels = GetParam();
    const auto amplitude = 0.3f;
    const auto input = sine (220.0, amplitude, 57600, fs);

    Rig rig (fs);
    rig.params = followParams();
    const auto out = rig.render (input, numChannels);

    const auto f0 = rig.engine->pitchFollowState.followedPitch;
    ASSERT_NEAR (f0, 220.0f, 1.0f);

    // Each harmonic: its amount x the note's level x 0.8 x pfAmount, through the high-pass
    // that keeps the generated signal off the fundamental.
    const auto highPass = highPassSection (1.4f * f0, 0.7071f, fs);
    const auto start = input.size() - window;

    for (int h = 2; h <= 6; ++h)
    {
        const auto f = 220.0 * h;
        const auto expected = rig.params.pfH[h - 2] * amplitude * 0.8 * std::pow (10.0, sectionMagnitudeDb (highPass, (float)f, fs) / 20.0);

        EXPECT_NEAR (toDb (amplitudeAt (out.left, f, fs, start, window) / expected), 0.0, 0.1) << "H" << h;
        EXPECT_NEAR (toDb (amplitudeAt (out.right, f, fs, start, window) / expected), 0.0, 0.1) << "H" << h;
    }

    EXPECT_NEAR (toDb (amplitudeAt (out.left, 220.0, fs, start, window) / amplitude), 0.0, 0.1);
    EXPECT_LT (amplitudeAt (out.left, 7 * 220.0, fs, start, window), 0.003 * amplitude);
}

INSTANTIATE_TEST_SUITE_P (Channels, PitchFollowLevels, ::testing::Values (1, 2));

//==============================================================================
// Cases in which pitch follow adds nothing: the output is the same, bit for bit, as with
// pitch follow off.
struct SilentCase
{
    const char* name;
    void (*configure) (EngineParams&);
};

class PitchFollowSilent : public ::testing::TestWithParam<SilentCase>
{
};

TEST_P (PitchFollowSilent, AddsNothing)
{
    const auto c = GetParam();
    const auto input = sine (220.0, 0.3f, 24000, fs);

    Rig enabled (fs);
    enabled.params = followParams();
    c.configure (enabled.params);

    Rig disabled (fs);
    disabled.params = enabled.params;
    disabled.params.pfOn = false;

    const auto a = enabled.render (input);
    const auto b = disabled.render (input);

    for (int i = 0; i < input.size(); ++i)
        ASSERT_EQ (a.left[(size_t)i], b.left[(size_t)i]) << c.name << " " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PitchFollowSilent,
    ::testing::Values (SilentCase{"layer off", [] (EngineParams& p)
                                  { p.layerOn = false; }},
                       SilentCase{"amount at 0.001", [] (EngineParams& p)
                                  { p.pfAmount = 0.001f; }},
                       SilentCase{"note above range", [] (EngineParams& p)
                                  { p.pfHigh = 200.0f; }},
                       SilentCase{"note below range", [] (EngineParams& p)
                                  { p.pfLow = 250.0f; }},
                       SilentCase{"band soloed", [] (EngineParams& p)
                                  {
                                      p.bands[2].on = true;
                                      p.bands[2].freq = 440.0f;
                                      p.soloBand = 2;
                                  }}));

//==============================================================================
TEST (PitchFollow, ALostNoteFadesOutOver120Ms)
{
    Rig rig (fs);
    rig.params = followParams();
    rig.render (sine (220.0, 0.3f, 24000, fs));
    ASSERT_NEAR (rig.engine->pitchFollowControl.getSample (1, 511), 1.0f, 1.0e-3f);

    // The note leaves the range: the voicing falls with a 120 ms time constant, at the same pitch.
    rig.params.pfHigh = 100.0f;
    const auto tail = sine (220.0, 0.3f, 5760, fs);
    rig.render (tail, 2, 480);
    EXPECT_NEAR (rig.engine->pitchFollowControl.getSample (1, 479), std::exp (-1.0f), 0.005f);
    EXPECT_NEAR (rig.engine->pitchFollowState.followedPitch, 220.0f, 1.0f);
}

TEST (PitchFollow, VoicingRestartsFromZeroAfterASolo)
{
    Rig rig (fs);
    rig.params = followParams();
    rig.params.bands[2].on = true;
    rig.render (sine (220.0, 0.3f, 24000, fs));

    rig.params.soloBand = 2;
    rig.render (sine (220.0, 0.3f, 512, fs));
    EXPECT_EQ (rig.engine->pitchFollowState.voicing, 0.0f);

    // Back: the harmonics fade in over 10 ms.
    rig.params.soloBand = -1;
    rig.render (sine (220.0, 0.3f, 480, fs), 2, 480);
    const auto up = 1.0f - std::exp (-1.0f / (0.01f * 48000.0f));
    EXPECT_NEAR (rig.engine->pitchFollowControl.getSample (1, 0), up, 1.0e-6f);
    EXPECT_NEAR (rig.engine->pitchFollowControl.getSample (1, 479), 1.0f - std::exp (-1.0f), 0.005f);
}

struct NoteChangeCase
{
    double to;
    bool dips;
};

class PitchFollowNoteChange : public ::testing::TestWithParam<NoteChangeCase>
{
};

TEST_P (PitchFollowNoteChange, RetunesAtOnceOnlyForALargeStep)
{
    const auto c = GetParam();
    Rig rig (fs);
    rig.params = followParams();
    rig.render (sine (220.0, 0.3f, 24000, fs));

    // The new note, gate traced chunk by chunk.
    const auto next = sine (c.to, 0.3f, 24000, fs);
    auto lowestGate = 1.0f;
    rig.render (next, 2, 512, [&] (int start)
                {
                    if (start > 0)
                        for (int i = 0; i < 512; ++i)
                            lowestGate = std::min (lowestGate, rig.engine->pitchFollowControl.getSample (0, i)); });

    EXPECT_NEAR (rig.engine->pitchFollowState.followedPitch, (float)c.to, 0.005f * (float)c.to);
    EXPECT_NEAR (rig.engine->pitchFollowControl.getSample (0, 511), 1.0f, 1.0e-4f);

    if (c.dips)
        EXPECT_LT (lowestGate, 0.01f);
    else
        EXPECT_EQ (lowestGate, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Steps, PitchFollowNoteChange,
                          ::testing::Values (NoteChangeCase{330.0, true}, NoteChangeCase{165.0, true}, NoteChangeCase{223.0, false}));
