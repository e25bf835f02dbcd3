// Ordinary edits made while a smooth low sine plays through a band.
//
// Where the engine smooths a control (band frequency, gain, Q and harmonic amount over 20 ms,
// the output level over a 30 ms ramp) the edit may not step the output: its largest
// sample-to-sample jump stays within 1.5 times the faster of the steady output on either side
// of the edit and a sine as loud as the loudest output during it.
//
// Where a control is a plain switch (a band on or off, bypass, kind, filter type or slope,
// delta, the oversampling, the suppressor with its latency) a step is what the user asked
// for. Some continuous controls are read as they are too (mix, dynamic range, threshold,
// motion depth, the layer level, the pitch-follow amount) and may step as much. For all of
// these only finite output that does not overshoot the input or the louder steady level by
// half is required.

#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"
#include "tests/helpers/TestHelpers.h"
#include "tests/processor/HostRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace testing_helpers;

namespace
{
constexpr double rate = 48000.0;
// One engine chunk per block: whatever the engine holds for a chunk is held for longest.
constexpr int blockSize = 512;
constexpr double sineHz = 60.0;
constexpr float sineAmplitude = 0.25f;

struct Stretch
{
    float largestJump = 0.0f;
    float peak = 0.0f;
    bool finite = true;
};

using Settings = std::vector<std::pair<const char*, float>>;

struct EditCase
{
    const char* name;
    Settings setUp; // over band 0 on as an EQ bell at 80 Hz, 0 dB, Q 1
    Settings edit;
    bool smoothed; // the engine promises a glide for this control
};

void PrintTo (const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

void apply (SylvaretProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
}

std::string caseName (const ::testing::TestParamInfo<EditCase>& info)
{
    return info.param.name;
}

class EditClickTest : public ::testing::TestWithParam<EditCase>
{
protected:
    HostRig rig{2, 0};
    TestSignal sine;
    float previousSample[2]{};
    bool havePrevious = false;

    void SetUp() override
    {
        sine.kind = TestSignal::Kind::sine;
        sine.amplitude = sineAmplitude;
        sine.frequency = sineHz;
        rig.prepare (rate, blockSize);
    }

    // Plays the sine for the given time and measures the output over it.
    Stretch play (double seconds)
    {
        Stretch s;
        juce::Random random (1);
        const auto blocks = (int)std::ceil (seconds * rate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            auto left = sine;
            left.fill (rig.mainChannel (0), blockSize, rate, random);
            sine.fill (rig.mainChannel (1), blockSize, rate, random);
            rig.process (blockSize);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* y = rig.mainChannel (ch);

                for (int i = 0; i < blockSize; ++i)
                {
                    if (!std::isfinite (y[i]))
                        s.finite = false;

                    if (havePrevious || i > 0)
                        s.largestJump = std::max (s.largestJump, std::abs (y[i] - (i > 0 ? y[i - 1] : previousSample[ch])));

                    s.peak = std::max (s.peak, std::abs (y[i]));
                }

                previousSample[ch] = y[blockSize - 1];
            }

            havePrevious = true;
        }

        return s;
    }
};
} // namespace

TEST_P (EditClickTest, EditDoesNotClick)
{
    const auto& c = GetParam();
    apply (*rig.processor, {{"b0on", 1.0f}, {"b0freq", 80.0f}});
    apply (*rig.processor, c.setUp);
    rig.processor->handleUpdateNowIfNeeded();

    play (1.0);
    const auto before = play (0.2);

    apply (*rig.processor, c.edit);
    rig.processor->handleUpdateNowIfNeeded();

    const auto during = play (0.3);
    play (1.0);
    const auto after = play (0.2);

    ASSERT_TRUE (before.finite && during.finite && after.finite);
    ASSERT_GT (before.peak, 0.0f);

    // The scale: the steady output on either side of the edit, or a sine as loud as the
    // loudest output during the edit, whichever moves faster.
    const auto inputJump = sineAmplitude * 2.0f * (float)std::sin (juce::MathConstants<double>::pi * sineHz / rate);
    const auto steadyJump = std::max ({before.largestJump, after.largestJump, inputJump * during.peak / sineAmplitude});
    // A switched filter starts from empty states and so may pass the input itself for a moment.
    const auto steadyPeak = std::max ({before.peak, after.peak, sineAmplitude});

    if (c.smoothed)
        EXPECT_LE (during.largestJump, 1.5f * steadyJump);
    else
        EXPECT_LE (during.peak, 1.5f * steadyPeak);
}

constexpr auto eq = (float)kindEq;
constexpr auto harmonics = (float)kindHarmonics;
constexpr auto transient = (float)kindTransient;
constexpr auto saturation = (float)kindSaturation;
constexpr auto delay = (float)kindDelay;
constexpr auto reverb = (float)kindReverb;

// clang-format off
INSTANTIATE_TEST_SUITE_P (Edits, EditClickTest, ::testing::Values (
    EditCase{"BandGainUp",            {},                                         {{"b0gain", 18.0f}}, true},
    EditCase{"BandGainDown",          {{"b0gain", 12.0f}},                        {{"b0gain", -24.0f}}, true},
    EditCase{"BandFreqAcrossTheSine", {{"b0gain", 12.0f}, {"b0freq", 30.0f}},     {{"b0freq", 300.0f}}, true},
    EditCase{"BandQ",                 {{"b0gain", 12.0f}, {"b0freq", 70.0f}},     {{"b0q", 6.0f}}, true},
    EditCase{"HighCutSweep",          {{"b0type", 4.0f}, {"b0slope", 5.0f}, {"b0freq", 20000.0f}}, {{"b0freq", 30.0f}}, true},
    EditCase{"LowShelfGain",          {{"b0type", 1.0f}, {"b0freq", 200.0f}},     {{"b0gain", 12.0f}}, true},
    EditCase{"SaturationAmount",      {{"b0kind", saturation}, {"b0freq", 60.0f}}, {{"b0gain", 24.0f}}, true},
    EditCase{"HarmonicsAmount",       {{"b0kind", harmonics}, {"b0freq", 60.0f}}, {{"b0gain", 24.0f}}, true},
    EditCase{"EqHarmonics",           {{"b0freq", 60.0f}},                        {{"b0harm", 1.0f}}, true},
    EditCase{"HarmonicsFreq",         {{"b0kind", harmonics}, {"b0freq", 60.0f}, {"b0gain", 18.0f}}, {{"b0freq", 150.0f}}, true},
    EditCase{"TransientSustain",      {{"b0kind", transient}, {"b0gain", 6.0f}},  {{"b0sus", 12.0f}}, true},
    EditCase{"DelayLevel",            {{"b0kind", delay}, {"b0gain", -12.0f}},    {{"b0gain", 6.0f}}, true},
    EditCase{"ReverbLevel",           {{"b0kind", reverb}, {"b0gain", -12.0f}},   {{"b0gain", 6.0f}}, true},
    EditCase{"OutputUp",              {{"b0gain", 3.0f}},                         {{"out", 12.0f}}, true},
    EditCase{"OutputDown",            {{"b0gain", 3.0f}},                         {{"out", -24.0f}}, true},
    // The delay glides to its new time and bends the echo's pitch on the way, as a tape delay
    // would: the output moves faster while it glides, but never steps.
    EditCase{"DelayTime",             {{"b0kind", delay}},                        {{"b0dtime", 2.0f}}, false},
    EditCase{"BandOn",                {{"b0gain", 12.0f}, {"b0on", 0.0f}},        {{"b0on", 1.0f}}, false},
    EditCase{"BandOff",               {{"b0gain", 12.0f}},                        {{"b0on", 0.0f}}, false},
    EditCase{"Bypass",                {{"b0gain", 12.0f}},                        {{"b0byp", 1.0f}}, false},
    EditCase{"Unbypass",              {{"b0gain", 12.0f}, {"b0byp", 1.0f}},       {{"b0byp", 0.0f}}, false},
    EditCase{"MixToDry",              {{"b0gain", 12.0f}},                        {{"mix", 0.0f}}, false},
    EditCase{"KindEqToSaturation",    {{"b0gain", 12.0f}},                        {{"b0kind", saturation}}, false},
    EditCase{"KindEqToTransient",     {{"b0gain", 12.0f}},                        {{"b0kind", transient}}, false},
    EditCase{"KindEqToDelay",         {{"b0gain", 6.0f}},                         {{"b0kind", delay}}, false},
    EditCase{"KindEqToReverb",        {{"b0gain", 6.0f}},                         {{"b0kind", reverb}}, false},
    EditCase{"KindDelayToEq",         {{"b0gain", 6.0f}, {"b0kind", delay}},      {{"b0kind", eq}}, false},
    EditCase{"FilterTypeChange",      {{"b0gain", 12.0f}},                        {{"b0type", 1.0f}}, false},
    // Controls the engine reads as they are, without a glide of their own.
    EditCase{"DynamicRange",          {{"b0thr", -60.0f}},                        {{"b0dyn", 12.0f}}, false},
    EditCase{"Threshold",             {{"b0gain", 12.0f}, {"b0dyn", 12.0f}, {"b0thr", -30.0f}}, {{"b0thr", 0.0f}}, false},
    EditCase{"MotionDepth",           {{"b0gain", 12.0f}, {"mot0", 0.0f}, {"mot1", 0.0f}, {"mot2", 0.0f}, {"mot3", 0.0f}}, {{"b0mot", 1.0f}}, false},
    EditCase{"LayerLevel",            {{"b0kind", harmonics}, {"b0freq", 60.0f}, {"b0gain", 24.0f}}, {{"layerDb", 12.0f}}, false},
    EditCase{"PitchFollowAmount",     {{"b0freq", 60.0f}, {"pfOn", 1.0f}},        {{"pfAmount", 1.0f}}, false},
    EditCase{"SlopeChange",           {{"b0type", 3.0f}, {"b0slope", 5.0f}},      {{"b0slope", 0.0f}}, false},
    EditCase{"Quality",               {{"b0kind", harmonics}, {"b0freq", 60.0f}, {"b0gain", 24.0f}}, {{"quality", 2.0f}}, false},
    EditCase{"Delta",                 {{"b0gain", 6.0f}},                         {{"delta", 1.0f}}, false},
    EditCase{"ResonanceOn",           {{"b0gain", 6.0f}},                         {{"resoOn", 1.0f}}, false},
    EditCase{"ResonanceOff",          {{"b0gain", 6.0f}, {"resoOn", 1.0f}},       {{"resoOn", 0.0f}}, false}),
    caseName);
// clang-format on
