/*
 * Exercises the Delay and Reverb bands of BandEngine through SlotEngine, which feeds a signal
 * through a prepared engine in blocks and lets a hook change the parameters between them. Most
 * tests send in an impulse or a sine, subtract the input with wetOf and measure what remains by
 * onset, peak or level. The rest compare two renderings, read the engine's slot and delay-time
 * state, or count heap allocations. Parameters and tempo must be set before render is called, and
 * the engine keeps its state after it.
 */
#include "engine/BandEngine.h"
#include "tests/helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
// Hooks count in these blocks, so a block number stands for a sample position: block 10 starts at
// sample 5120.
constexpr int blockSize = 512;

// The band filters ring down into denormals; that is not sound.
constexpr double inaudible = 1.0e-20;

using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;
};

// Indices for dtime, naming just the ones used by name here. At 120 BPM and 48 kHz, div1_8 is
// 12000 samples and div1_4 is 24000, the figures that many tests below rely on.
enum Division
{
    div1_32 = 0,
    div1_8 = 5,
    div1_4 = 8,
    div1Bar = 11
};

// A Delay band around 1 kHz. Several tests pass -30 dB, which lies below the level where the wet
// signal falls silent, to make a band that takes up a slot without being heard.
BandParams delayBand (int dtime, float feedback, float gainDb = 0.0f)
{
    BandParams p;
    p.on = true;
    p.kind = kindDelay;
    p.type = filterBell;
    p.freq = 1000.0f;
    p.q = 0.7f;
    p.gain = gainDb;
    p.dtime = dtime;
    p.dfb = feedback;
    return p;
}

BandParams reverbBand (float preDelayMs, float size, float gainDb = 0.0f)
{
    BandParams p;
    p.on = true;
    p.kind = kindReverb;
    p.type = filterBell;
    p.freq = 1000.0f;
    p.q = 0.7f;
    p.gain = gainDb;
    p.rpre = preDelayMs;
    p.rsize = size;
    p.rdamp = 0.3f;
    return p;
}

Signal impulse (int length, int at = 0, float height = 1.0f)
{
    Signal s ((size_t)length, 0.0f);
    s[(size_t)at] = height;
    return s;
}

Signal sine (int length, double hz, double fs, float amplitude = 0.5f)
{
    Signal s ((size_t)length);

    for (int i = 0; i < length; ++i)
        s[(size_t)i] = amplitude * (float)std::sin (twoPi * hz * i / fs);

    return s;
}

double rms (const Signal& s, int from, int to)
{
    double sum = 0.0;

    // The range includes from and excludes to. For an empty one the divisor below is held at 1, so
    // the result is 0 rather than NaN.
    for (int i = from; i < to; ++i)
        sum += (double)s[(size_t)i] * s[(size_t)i];

    return std::sqrt (sum / std::max (1, to - from));
}

double peak (const Signal& s, int from, int to)
{
    double p = 0.0;

    for (int i = from; i < to; ++i)
        p = std::max (p, (double)std::abs (s[(size_t)i]));

    return p;
}

double maxDifference (const Signal& a, const Signal& b, int from, int to)
{
    double d = 0.0;

    for (int i = from; i < to; ++i)
        d = std::max (d, (double)std::abs (a[(size_t)i] - b[(size_t)i]));

    return d;
}

Signal minus (const Signal& a, const Signal& b)
{
    // The result has the length of a, and b must be at least as long.
    Signal d (a.size());

    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];

    return d;
}

// The first sample where the signal rises clearly above nothing.
int onset (const Signal& s, float threshold = 1.0e-6f)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs (s[i]) > threshold)
            return (int)i;

    // No sample passed the threshold. A test that expects a position then fails, since -1 matches
    // none.
    return -1;
}

/** A prepared engine and its parameters, run in host blocks of 512 samples. Before each block
    the optional hook may change the parameters, which is how bands switch mid-render. */
struct SlotEngine
{
    std::unique_ptr<BandEngine> engine = std::make_unique<BandEngine>();
    EngineParams params;
    TransportInfo transport{false, 0.0, 120.0};
    double fs;

    explicit SlotEngine (double sampleRate = 48000.0)
        : fs (sampleRate)
    {
        // 512 is the largest block announced, and render sends no more than that.
        engine->prepare (fs, blockSize, 0);
    }

    // Works on copies of the input and returns the processed signal, dry part included. Changes
    // that the hook makes to params stay in place after the call.
    Stereo render (const Signal& left, const Signal& right, int numChannels = 2,
                   const std::function<void (int block, EngineParams&)>& beforeBlock = {})
    {
        // For a mono run the right buffer starts as a copy of the left and is replaced by the left
        // output at the end, so both sides of the result are the same.
        Stereo out{left, numChannels > 1 ? right : left};
        const auto length = (int)left.size();

        for (int start = 0, block = 0; start < length; start += blockSize, ++block)
        {
            // The hook runs before its block is processed, so a change made at block n is in force
            // from sample n * 512 on.
            if (beforeBlock)
                beforeBlock (block, params);

            const auto n = std::min (blockSize, length - start);
            float* channels[] = {out.left.data() + start, out.right.data() + start};
            engine->process (channels, numChannels, n, nullptr, 0, params, transport);
        }

        if (numChannels < 2)
            out.right = out.left;

        return out;
    }

    Stereo render (const Signal& both, int numChannels = 2, const std::function<void (int, EngineParams&)>& beforeBlock = {})
    {
        return render (both, both, numChannels, beforeBlock);
    }
};

// What the Delay or Reverb bands added to an input.
Stereo wetOf (const Stereo& out, const Signal& left, const Signal& right)
{
    // This is the wet signal only where the dry path leaves the input unchanged. With an impulse
    // the input is zero everywhere else, so the subtraction costs no precision in the tail.
    return {minus (out.left, left), minus (out.right, right)};
}
} // namespace

// Every table case prints as its name.
template <typename Case>
auto operator<< (std::ostream& os, const Case& c) -> decltype (c.name, os)
{
    // The trailing return type mentions c.name, so the template drops out of overload resolution
    // for types without such a member.
    return os << c.name;
}

//==============================================================================
// The echo arrives at the division's length in samples, at the band's level.

struct EchoCase
{
    std::string name;
    int dtime;
    double bpm;
    double fs;
    float gainDb;
    int expectedDelay;
    float expectedLevel; // echo peak relative to the dry path's band-filtered peak
};

class DelayEcho : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (DelayEcho, ArrivesAtTheDivisionWithTheBandLevel)
{
    const auto& c = GetParam();
    SlotEngine e (c.fs);
    e.transport.bpm = c.bpm;
    e.params.bands[2] = delayBand (c.dtime, 0.0f, c.gainDb);

    // Leaves room after the echo for the 4000 samples that are compared with the filter's
    // response.
    const auto length = c.expectedDelay + 4000;
    const auto input = impulse (length);
    const auto wet = wetOf (e.render (input), input, input);

    // The band's region of the impulse: a unity-gain band-pass at 1 kHz.
    const SvfSection region{prewarp (1000.0f, c.fs), 1.0f / 0.7f, 0.0f, 1.0f / 0.7f, 0.0f};
    // Both filter states start at zero, so feeding a single 1 gives the impulse response that the
    // echo should repeat.
    float s1 = 0.0f, s2 = 0.0f;
    Signal response (4000);

    for (size_t i = 0; i < response.size(); ++i)
        response[i] = SvfSection::tick (region, s1, s2, i == 0 ? 1.0f : 0.0f);

    EXPECT_EQ (peak (wet.left, 0, c.expectedDelay), 0.0) << "nothing before the echo";

    // Zero marks a case that must stay silent throughout. It returns early because there is no
    // onset to find.
    if (c.expectedLevel == 0.0f)
    {
        EXPECT_EQ (peak (wet.left, 0, length), 0.0);
        return;
    }

    EXPECT_EQ (onset (wet.left), c.expectedDelay);

    // The echo is the region of the impulse, scaled by the level, sample for sample.
    for (int k = 0; k < 4000; ++k)
        ASSERT_NEAR (wet.left[(size_t)(c.expectedDelay + k)], c.expectedLevel * response[(size_t)k], 2.0e-5f * std::max (1.0f, c.expectedLevel)) << k;

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (wet.left[(size_t)i], wet.right[(size_t)i]) << "a centred input echoes on both sides";
}

// Delays are beats times seconds per beat times rate: a quarter at 90 BPM is 60 / 90 * 44100 =
// 29400, a dotted sixteenth at 150 BPM is 0.375 * 0.4 * 96000 = 14400. A thirty-second at a
// million BPM would be 0.36 samples and is held at 8; a bar at 60 BPM would be 192000 and is held
// at 144000. Levels are 10^(dB / 20), so -6 dB gives 0.501, and 12 dB gives the same 1.995 as 6
// dB.
INSTANTIATE_TEST_SUITE_P (
    Divisions, DelayEcho,
    ::testing::Values (
        EchoCase{"Eighth120bpm48k", div1_8, 120.0, 48000.0, 0.0f, 12000, 1.0f},
        EchoCase{"Quarter90bpm44k", div1_4, 90.0, 44100.0, 0.0f, 29400, 1.0f},
        EchoCase{"DottedSixteenth150bpm96k", 3, 150.0, 96000.0, 0.0f, 14400, 1.0f},
        EchoCase{"ThirtySecondAtFastTempoHeldAt8", div1_32, 1.0e6, 48000.0, 0.0f, 8, 1.0f},
        EchoCase{"BarAtSlowTempoHeldAtLineEnd", div1Bar, 60.0, 48000.0, 0.0f, 144000, 1.0f},
        EchoCase{"MinusSixDb", div1_8, 120.0, 48000.0, -6.0f, 12000, 0.50118723f},
        EchoCase{"PlusSixDb", div1_8, 120.0, 48000.0, 6.0f, 12000, 1.9952623f},
        EchoCase{"AboveSixDbActsAsSix", div1_8, 120.0, 48000.0, 12.0f, 12000, 1.9952623f},
        EchoCase{"JustAboveSilence", div1_8, 120.0, 48000.0, -29.8f, 12000, 0.032359365f},
        EchoCase{"SilentAtMinus29_9", div1_8, 120.0, 48000.0, -29.9f, 12000, 0.0f}),
    [] (const auto& testInfo)
    { return testInfo.param.name; });

//==============================================================================
// Each pass round the loop loses the feedback factor, and a little to the 7 kHz low-pass:
// 0.9906 at 1 kHz, where a narrow band keeps the echoes, and up to 1.5 % more of the energy
// in the band's skirts.
constexpr double lowPassAt1k = 0.9906;
constexpr double lowPassOnSkirts = 0.975;

class DelayFeedback : public ::testing::TestWithParam<std::pair<float, float>>
{
};

TEST_P (DelayFeedback, RepeatsDecayByTheFeedback)
{
    // The feedback asked for and the one that should take effect; they differ where the setting is
    // above the limit, as with 1.5 acting as 0.95.
    const auto [dfb, expected] = GetParam();
    SlotEngine e;
    e.params.bands[0] = delayBand (div1_8, dfb);
    // A narrow band keeps the echoes close to 1 kHz, where the loss per pass is known.
    e.params.bands[0].q = 6.0f;

    const auto input = impulse (5 * 12000);
    const auto wet = wetOf (e.render (input), input, input);

    // Compares neighbouring windows of one echo each. For a feedback of 0.6 the ratio must lie
    // between 0.6 * 0.975 = 0.585 and 0.6 * 0.9906 = 0.594. The last window ends at sample 60000,
    // the end of the input.
    for (int k = 1; k < 4; ++k)
    {
        const auto earlier = rms (wet.left, k * 12000, (k + 1) * 12000);
        const auto later = rms (wet.left, (k + 1) * 12000, (k + 2) * 12000);
        EXPECT_LE (later / earlier, expected * lowPassAt1k) << "repeat " << k;
        EXPECT_GE (later / earlier, expected * lowPassOnSkirts) << "repeat " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Amounts, DelayFeedback,
                          ::testing::Values (std::pair{0.25f, 0.25f}, std::pair{0.6f, 0.6f}, std::pair{0.95f, 0.95f},
                                             std::pair{1.5f, 0.95f}));

TEST (DelayFeedback, NoFeedbackGivesOneEcho)
{
    SlotEngine e;
    e.params.bands[0] = delayBand (div1_8, 0.0f);

    const auto input = impulse (3 * 12000);
    const auto wet = wetOf (e.render (input), input, input);

    EXPECT_GT (peak (wet.left, 12000, 24000), 0.01);
    // The first echo's filter tail still runs on into this window, so the bound is a tiny level
    // instead of exact zero.
    EXPECT_LT (peak (wet.left, 24000, 36000), inaudible);
}

//==============================================================================
TEST (DelayPingPong, EchoesAlternateBetweenTheSides)
{
    SlotEngine e;
    auto band = delayBand (div1_8, 0.6f);
    band.dpp = true;
    band.q = 6.0f;
    e.params.bands[0] = band;

    const auto input = impulse (6 * 12000);
    const auto wet = wetOf (e.render (input), input, input);

    double previous = 0.0;

    // Echo k fills the window that starts at k * 12000. Odd echoes are expected on the left and
    // even ones on the right.
    for (int k = 1; k <= 4; ++k)
    {
        const auto& heard = (k % 2 == 1) ? wet.left : wet.right;
        const auto& quiet = (k % 2 == 1) ? wet.right : wet.left;
        const auto level = rms (heard, k * 12000, (k + 1) * 12000);

        EXPECT_GT (level, 1.0e-4) << "echo " << k;
        EXPECT_LT (peak (quiet, k * 12000, (k + 1) * 12000), inaudible) << "echo " << k << " stays on one side";

        // The first echo has no predecessor, so the decay is checked from the second on, across
        // the two sides.
        if (k > 1)
        {
            EXPECT_LE (level / previous, 0.6 * lowPassAt1k) << "echo " << k;
            EXPECT_GE (level / previous, 0.6 * lowPassOnSkirts) << "echo " << k;
        }

        previous = level;
    }
}

TEST (DelayPingPong, TheInputEntersTheLeftLineOnly)
{
    // A right-only input comes back first on the left, at half its level.
    SlotEngine e;
    auto band = delayBand (div1_8, 0.5f);
    band.dpp = true;
    e.params.bands[0] = band;

    const auto silence = Signal (3 * 12000, 0.0f);
    const auto input = impulse (3 * 12000);
    const auto wet = wetOf (e.render (silence, input), silence, input);

    // An ordinary delay with the impulse on both sides gives the full echo level to measure the
    // half against.
    SlotEngine reference;
    reference.params.bands[0] = delayBand (div1_8, 0.0f);
    const auto plain = wetOf (reference.render (input), input, input);

    EXPECT_EQ (peak (wet.right, 12000, 24000), 0.0);
    EXPECT_NEAR (peak (wet.left, 12000, 24000), 0.5 * peak (plain.left, 12000, 24000), 1.0e-6);
    // The second echo has crossed to the right, which shows that the lines feed each other.
    EXPECT_GT (peak (wet.right, 24000, 36000), 0.0);
}

//==============================================================================
TEST (DelayMono, OnlyTheLeftEchoIsHeardAndItMatchesStereo)
{
    SlotEngine mono, stereo;
    mono.params.bands[0] = delayBand (div1_8, 0.5f);
    stereo.params.bands[0] = delayBand (div1_8, 0.5f);

    const auto input = impulse (3 * 12000);
    // One channel goes to the engine here, so only the left outputs can be compared.
    const auto monoOut = mono.render (input, 1);
    const auto stereoOut = stereo.render (input);

    EXPECT_LT (maxDifference (monoOut.left, stereoOut.left, 0, 3 * 12000), 1.0e-7);
}

//==============================================================================
// Which bands sound: the first four Delay bands that are on; a fifth stays silent until an
// earlier one goes, then starts from empty lines.

TEST (DelaySlots, AFifthDelayBandIsSilentUntilAnEarlierOneGoes)
{
    SlotEngine e;

    // Bands 0, 2, 4 and 6 take all four slots, and at -30 dB they add nothing that could hide band
    // 10's echo.
    for (int b = 0; b < 4; ++b)
        e.params.bands[b * 2] = delayBand (div1_8, 0.5f, -30.0f); // slots taken, echoes silent

    e.params.bands[10] = delayBand (div1_8, 0.5f);

    const auto length = 40000;
    // The first impulse falls while band 10 has no slot. Its echo would be due at sample 12000,
    // after the switch at 5120, so silence there shows that nothing from before was kept.
    auto input = impulse (length);
    input[20480] = 1.0f;
    constexpr int switchBlock = 10; // sample 5120: after the first impulse, before the second

    const auto out = e.render (input, 2, [] (int block, EngineParams& p)
                               {
                                   if (block == switchBlock)
                                       p.bands[2].on = false; });
    const auto wet = wetOf (out, input, input);

    EXPECT_EQ (peak (wet.left, 0, 20480 + 12000), 0.0) << "no echo while pushed out, nor of what came before";
    EXPECT_EQ (onset (wet.left), 20480 + 12000);

    // It took the slot that band 2 left; the others kept theirs.
    EXPECT_EQ (e.engine->delaySlotBand[0], 0);
    // The slots held bands 0, 2, 4 and 6. Band 2 left slot 1, so band 10 appears there and the
    // others have not moved up.
    EXPECT_EQ (e.engine->delaySlotBand[1], 10);
    EXPECT_EQ (e.engine->delaySlotBand[2], 4);
    EXPECT_EQ (e.engine->delaySlotBand[3], 6);
}

//==============================================================================
// A band that keeps sounding keeps its lines when other bands of its kind come and go. The
// change happens mid-echo; the result must match a render in which the change never happened.

struct HandOverCase
{
    std::string name;
    int kind;
    // Whether band 1 is on before the change; false in the cases that switch it on midway.
    bool earlierStartsOn;
    std::function<void (BandParams& earlier)> change;
};

class SlotHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P (SlotHandOver, LeavesALaterBandUndisturbed)
{
    const auto& c = GetParam();
    const auto length = 60000;
    const auto input = impulse (length);
    constexpr int changeBlock = 30; // sample 15360: between repeats, with reverb tails ringing

    // Band 1 comes before band 5 in order but is inaudible at -30 dB, so any difference from the
    // reference comes from band 5 being disturbed.
    auto sounding = c.kind == kindDelay ? delayBand (div1_8, 0.7f) : reverbBand (20.0f, 0.8f);
    auto earlier = c.kind == kindDelay ? delayBand (div1_4, 0.5f, -30.0f) : reverbBand (0.0f, 0.5f, -30.0f);
    earlier.on = c.earlierStartsOn;

    // The reference has band 5 alone, without the earlier band at any time.
    SlotEngine reference;
    reference.params.bands[5] = sounding;
    const auto expected = reference.render (input);

    SlotEngine e;
    e.params.bands[1] = earlier;
    e.params.bands[5] = sounding;
    // The change is applied once, at sample 15360, and remains in force to the end.
    const auto out = e.render (input, 2, [&] (int block, EngineParams& p)
                               {
                                   if (block == changeBlock)
                                       c.change (p.bands[1]); });

    EXPECT_LT (maxDifference (out.left, expected.left, 0, length), 1.0e-7);
    EXPECT_LT (maxDifference (out.right, expected.right, 0, length), 1.0e-7);
    // Keeps the comparison meaningful: two tails that had both died away would match as well.
    EXPECT_GT (peak (minus (out.left, input), changeBlock * blockSize, length), 1.0e-4) << "still sounding after the change";
}

INSTANTIATE_TEST_SUITE_P (
    Changes, SlotHandOver,
    ::testing::Values (
        HandOverCase{"DelayEarlierSwitchedOff", kindDelay, true, [] (BandParams& b)
                     { b.on = false; }},
        HandOverCase{"DelayEarlierChangesKind", kindDelay, true, [] (BandParams& b)
                     { b.kind = kindReverb; }},
        HandOverCase{"DelayEarlierSwitchedOn", kindDelay, false, [] (BandParams& b)
                     { b.on = true; }},
        HandOverCase{"ReverbEarlierSwitchedOff", kindReverb, true, [] (BandParams& b)
                     { b.on = false; }},
        HandOverCase{"ReverbEarlierSwitchedOn", kindReverb, false, [] (BandParams& b)
                     { b.on = true; }}),
    [] (const auto& testInfo)
    { return testInfo.param.name; });

TEST (DelaySlots, ABypassedBandKeepsItsSlotAndItsLinesStandStill)
{
    SlotEngine e;
    e.params.bands[0] = delayBand (div1_8, 0.0f);

    // Bands 3, 5 and 7 fill the other three slots, so a slot would be free for band 9 only if band
    // 0 gave up its own.
    for (int b = 3; b <= 7; b += 2)
        e.params.bands[b] = delayBand (div1_8, 0.0f, -30.0f);

    const auto input = impulse (24000);
    constexpr int bypassFrom = 4, bypassTo = 14; // 10 blocks: the echo comes 5120 samples late

    const auto out = e.render (input, 2, [] (int block, EngineParams& p)
                               {
                                   // Bypassed from block 4 up to and including block 13, samples
                                   // 2048 to 7167, while the impulse is still inside the line.
                                   p.bands[0].byp = block >= bypassFrom && block < bypassTo;

                                   // A fifth Delay band that comes on meanwhile finds no slot.
                                   if (block == bypassFrom + 1)
                                       p.bands[9] = delayBand (div1_8, 0.0f); });

    // The line does not advance during the ten bypassed blocks, so the echo comes at 12000 + 5120
    // = 17120.
    EXPECT_EQ (onset (minus (out.left, input)), 12000 + (bypassTo - bypassFrom) * blockSize);
    EXPECT_EQ (e.engine->delaySlotBand[0], 0);
}

TEST (DelaySlots, ABandSwitchedOffAndOnAgainStartsFromEmptyLines)
{
    // Switching a band off frees its slot; whoever takes it next, this band included, starts
    // clean rather than replaying what the lines held.
    SlotEngine e;
    e.params.bands[0] = delayBand (div1_8, 0.5f);

    const auto input = impulse (30000);
    // Off for block 4 only, samples 2048 to 2559. The impulse is in the line by then and its echo
    // is not due until 12000, so a kept line would replay it.
    const auto out = e.render (input, 2, [] (int block, EngineParams& p)
                               { p.bands[0].on = block != 4; });

    EXPECT_EQ (peak (minus (out.left, input), 0, 30000), 0.0);
}

TEST (DelaySlots, AChangeOfDivisionGlidesToTheNewTime)
{
    SlotEngine e;
    e.params.bands[0] = delayBand (div1_8, 0.0f);

    // Silence is enough, since the test reads the smoothed delay time and not the sound.
    const auto input = Signal (48000, 0.0f);
    // The glide starts at sample 1024 and has 46976 samples left. The gap of 12000 shrinks by a
    // factor of 0.9995 per sample, to less than a millionth of a sample, well inside the
    // tolerance.
    e.render (input, 2, [] (int block, EngineParams& p)
              {
                  if (block == 2)
                      p.bands[0].dtime = div1_4; });

    // 0.0005 per sample: after ~47000 samples of glide the time sits on its new target (a
    // float glide would stall up to 15 samples short).
    EXPECT_NEAR (e.engine->delayTimeSmoothed[0], 24000.0, 1.0e-3);
}

//==============================================================================
// The band filter decides what each band takes from the running signal.

struct RegionCase
{
    std::string name;
    int type;
    float bandHz;
    double sineHz;
    // Limits for the wet level relative to the input, in dB.
    float minDb;
    float maxDb;
};

class SlotRegion : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P (SlotRegion, DelayEchoesOnlyTheBandsRegion)
{
    const auto& c = GetParam();
    SlotEngine e;
    auto band = delayBand (div1_8, 0.0f);
    band.type = c.type;
    band.freq = c.bandHz;
    band.q = 2.0f;
    e.params.bands[0] = band;

    const auto input = sine (24000, c.sineHz, e.fs);
    const auto wet = wetOf (e.render (input), input, input);
    // The echo begins at 12000, so the window from 16000 skips 4000 samples of filter settling. It
    // is measured against the same stretch of input, 12000 samples earlier.
    const auto db = 20.0 * std::log10 (rms (wet.left, 16000, 24000) / rms (input, 4000, 12000));

    EXPECT_GE (db, c.minDb);
    EXPECT_LE (db, c.maxDb);
}

// Bell and notch are both expected to act as a band-pass, a low shelf as a low-pass and a high
// shelf as a high-pass. Each is tried with a tone inside its region and one well outside.
INSTANTIATE_TEST_SUITE_P (
    Types, SlotRegion,
    ::testing::Values (
        RegionCase{"BandPassAtCentre", filterBell, 1000.0f, 1000.0, -0.1f, 0.1f},
        RegionCase{"BandPassFarAbove", filterBell, 1000.0f, 8000.0, -100.0f, -20.0f},
        RegionCase{"BandPassFarBelow", filterNotch, 1000.0f, 125.0, -100.0f, -20.0f},
        RegionCase{"LowShelfIsLowPassPass", filterLowShelf, 1000.0f, 200.0, -0.2f, 0.1f},
        RegionCase{"LowShelfIsLowPassStop", filterLowShelf, 1000.0f, 8000.0, -100.0f, -30.0f},
        RegionCase{"HighShelfIsHighPassPass", filterHighShelf, 1000.0f, 8000.0, -0.2f, 0.1f},
        RegionCase{"HighShelfIsHighPassStop", filterHighShelf, 1000.0f, 100.0, -100.0f, -30.0f}),
    [] (const auto& testInfo)
    { return testInfo.param.name; });

TEST (SlotRegion, ReverbTakesOnlyTheBandsRegion)
{
    auto tailDb = [] (double sineHz)
    {
        SlotEngine e;
        auto band = reverbBand (0.0f, 0.7f);
        band.type = filterHighShelf;
        band.freq = 2000.0f;
        band.rdamp = 0.0f;
        e.params.bands[0] = band;

        const auto input = sine (24000, sineHz, e.fs);
        const auto wet = wetOf (e.render (input), input, input);
        // The small term keeps the logarithm finite if the tail is exactly zero; it then reads
        // -240 dB.
        return 20.0 * std::log10 (rms (wet.left, 12000, 24000) + 1.0e-12);
    };

    // Both tones run through the same settings, so the bound is on their difference and the
    // reverb's own gain mostly cancels out.
    EXPECT_LT (tailDb (100.0) - tailDb (6000.0), -40.0);
}

//==============================================================================
// Reverb: silent through its pre-delay, then a tail that grows with the room size.

struct PreDelayCase
{
    std::string name;
    float rpreMs;
    int expectedSamples;
};

class ReverbPreDelay : public ::testing::TestWithParam<PreDelayCase>
{
};

TEST_P (ReverbPreDelay, ShiftsTheWholeTail)
{
    const auto& c = GetParam();
    // The impulse comes after four whole blocks, so the silence checked below also covers an
    // engine running with no input.
    constexpr int warmUp = 2048;
    constexpr int length = 48000;
    const auto input = impulse (length, warmUp);

    // The same reverb without pre-delay, whose tail should reappear later and otherwise unchanged.
    SlotEngine plain;
    plain.params.bands[0] = reverbBand (0.0f, 0.6f);
    const auto base = wetOf (plain.render (input), input, input);

    SlotEngine e;
    e.params.bands[0] = reverbBand (c.rpreMs, 0.6f);
    const auto wet = wetOf (e.render (input), input, input);

    const auto start = warmUp + c.expectedSamples;
    EXPECT_EQ (peak (wet.left, 0, start), 0.0);
    EXPECT_EQ (peak (wet.right, 0, start), 0.0);
    EXPECT_GT (rms (wet.left, start, length), 1.0e-4) << "it rings";

    // Compares each sample with the base tail moved by the delay; the index into base starts at
    // warmUp and cannot go negative.
    for (int i = start; i < length; ++i)
    {
        ASSERT_NEAR (wet.left[(size_t)i], base.left[(size_t)(i - c.expectedSamples)], 1.0e-7f) << i;
        ASSERT_NEAR (wet.right[(size_t)i], base.right[(size_t)(i - c.expectedSamples)], 1.0e-7f) << i;
    }
}

// Milliseconds times 48, cut to whole samples: 20.01 ms is 960.48 and becomes 960. 300 ms would be
// 14400 and is held at 9602, and a negative time acts as zero.
INSTANTIATE_TEST_SUITE_P (Times, ReverbPreDelay,
                          ::testing::Values (PreDelayCase{"None", 0.0f, 0}, PreDelayCase{"TenMs", 10.0f, 480},
                                             PreDelayCase{"Truncated", 20.01f, 960}, PreDelayCase{"FullLine", 200.0f, 9600},
                                             PreDelayCase{"HeldAtLineEnd", 300.0f, 9602}, PreDelayCase{"Negative", -5.0f, 0}),
                          [] (const auto& testInfo)
                          { return testInfo.param.name; });

TEST (ReverbSlots, GivesItsWetSignalAloneFromTheFirstBlock)
{
    // Fresh engine, impulse on the first sample: the reverb's earliest comb answers after about
    // 1200 samples, so anything before that would be a dry send leaking through.
    SlotEngine e;
    e.params.bands[0] = reverbBand (0.0f, 0.6f);

    const auto input = impulse (6000);
    const auto wet = wetOf (e.render (input), input, input);

    // The limit of 1100 stays a little short of the first comb's answer, and exact zero leaves no
    // room for even a faint dry signal.
    EXPECT_EQ (peak (wet.left, 0, 1100), 0.0);
    EXPECT_EQ (peak (wet.right, 0, 1100), 0.0);
    EXPECT_GT (rms (wet.left, 1100, 6000), 1.0e-4);
}

TEST (ReverbSlots, TheTailGrowsWithTheRoomSize)
{
    auto lateToEarly = [] (float size)
    {
        SlotEngine e;
        e.params.bands[0] = reverbBand (0.0f, size);
        const auto input = impulse (72000);
        const auto wet = wetOf (e.render (input), input, input);
        // Compares the span from 0.75 to 1.5 seconds with the first quarter second. As a ratio it
        // does not depend on how loud the room is overall.
        return rms (wet.left, 36000, 72000) / rms (wet.left, 0, 12000);
    };

    const auto small = lateToEarly (0.2f);
    const auto medium = lateToEarly (0.5f);
    const auto large = lateToEarly (0.9f);

    // Asks for at least a doubling from size to size, so a barely longer tail does not pass.
    EXPECT_GT (medium, small * 2.0);
    EXPECT_GT (large, medium * 2.0);
}

TEST (ReverbSlots, RoomSizeAboveTheCapActsAsTheCap)
{
    auto render = [] (float size)
    {
        SlotEngine e;
        e.params.bands[0] = reverbBand (5.0f, size);
        return e.render (impulse (30000)).left;
    };

    // A size of 1 must act as 0.97. Two fresh engines with the same effective settings must agree
    // exactly, so no tolerance is needed.
    EXPECT_EQ (maxDifference (render (1.0f), render (0.97f), 0, 30000), 0.0);
}

TEST (ReverbSlots, MonoInputHearsTheAverageOfBothSides)
{
    SlotEngine mono, stereo;
    mono.params.bands[0] = reverbBand (10.0f, 0.6f);
    stereo.params.bands[0] = reverbBand (10.0f, 0.6f);

    const auto input = impulse (20000);
    const auto monoWet = minus (mono.render (input, 1).left, input);
    const auto stereoWet = wetOf (stereo.render (input), input, input);

    // Without a difference between the sides, the average below would equal either of them and
    // prove nothing.
    EXPECT_GT (maxDifference (stereoWet.left, stereoWet.right, 0, 20000), 1.0e-4) << "the reverb is stereo";

    for (int i = 0; i < 20000; ++i)
        ASSERT_NEAR (monoWet[(size_t)i], 0.5f * (stereoWet.left[(size_t)i] + stereoWet.right[(size_t)i]), 1.0e-7f) << i;
}

TEST (ReverbSlots, SilentBelowTheGainFloorWhileItKeepsRunning)
{
    SlotEngine e;
    // At -29.9 dB the wet signal is silent, but the band is still on and keeps its slot.
    e.params.bands[0] = reverbBand (0.0f, 0.8f, -29.9f);

    const auto input = impulse (24000);
    const auto out = e.render (input, 2, [] (int block, EngineParams& p)
                               {
                                   if (block == 20)
                                       p.bands[0].gain = 0.0f; });

    const auto wet = minus (out.left, input);
    EXPECT_EQ (peak (wet, 0, 20 * blockSize), 0.0);
    // The only impulse came at sample 0, so sound after sample 10240 must come from a tail that
    // ran while it could not be heard.
    EXPECT_GT (peak (wet, 20 * blockSize, 24000), 1.0e-4) << "the tail was building all along";
}

TEST (ReverbSlots, AFifthReverbBandIsSilent)
{
    SlotEngine e;

    // Four inaudible bands use up the reverb slots, so anything heard would have to come from the
    // fifth, which is set to 0 dB.
    for (int b = 0; b < 4; ++b)
        e.params.bands[b] = reverbBand (0.0f, 0.5f, -30.0f);

    e.params.bands[4] = reverbBand (0.0f, 0.5f);

    const auto input = impulse (12000);
    EXPECT_EQ (peak (minus (e.render (input).left, input), 0, 12000), 0.0);
}

//==============================================================================
TEST (DelayReverbSlots, TheAudioPathNeverTouchesTheHeap)
{
    SlotEngine e;

    // Five bands of each kind compete for four slots, so switching one off below hands its slot to
    // the band left waiting.
    for (int b = 0; b < 5; ++b)
    {
        e.params.bands[b] = delayBand (b, 0.6f);
        e.params.bands[b + 8] = reverbBand (10.0f * (float)b, 0.5f + 0.1f * (float)b);
    }

    e.params.bands[0].dpp = true;
    // Allocated before counting starts, so the test's own buffer is not counted.
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto run = [&] (int numChannels)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float)i));

        e.engine->process (buffer.getArrayOfWritePointers(), numChannels, blockSize, nullptr, 0, e.params, e.transport);
    };

    // Runs one block before counting, so allocations made only on a first run are left out.
    run (2);

    testing_helpers::ScopedAllocationCounter counter;

    for (int block = 0; block < 40; ++block)
    {
        // Slots change hands, divisions glide, room sizes are pushed, mono and stereo blocks.
        e.params.bands[1].on = block % 8 < 4;
        e.params.bands[9].on = block % 6 < 3;
        // Jumps to another division on each block, so the delay time is still gliding when the
        // next target arrives.
        e.params.bands[2].dtime = block % 12;
        e.params.bands[10].rsize = 0.1f * (float)(block % 10);
        // One block in five is mono, so the count also covers going from stereo to mono and back.
        run (block % 5 == 4 ? 1 : 2);
    }

    EXPECT_EQ (counter.getCount(), 0u);
}
