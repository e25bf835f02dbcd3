/*
 * Checks two parts of an analyser feed: a ring buffer of samples and the windowed power spectrum
 * of a frame. The ring tests push ramps whose values tell their own position, then compare what
 * readLatest copies with the counters writeIndex and totalWritten. One of them runs push and
 * readLatest on two threads at once. The spectrum tests take frames of 8192 samples and run once
 * per transform, comparing bins with values worked out from the amplitude and the window's
 * coefficients.
 */
#include "processor/AnalyserFifo.h"
#include "processor/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Neighbouring values differ by one, so a lost, repeated or misplaced sample shows as a wrong
// number. The default start of 1 keeps zero free to mean "never written".
std::vector<float> ramp (int count, float first = 1.0f)
{
    std::vector<float> v ((size_t)count);
    for (int i = 0; i < count; ++i)
        v[(size_t)i] = first + (float)i;
    return v;
}

// The -1 prefill is a value no test pushes, so an element that readLatest leaves alone cannot pass
// for silence or for a sample.
std::vector<float> latest (const AnalyserFifo& fifo, int count)
{
    std::vector<float> v ((size_t)count, -1.0f);
    fifo.readLatest (v.data(), count);
    return v;
}
} // namespace

TEST (AnalyserFifo, StartsSilentWithNothingWritten)
{
    AnalyserFifo fifo;
    EXPECT_EQ (fifo.totalWritten.load(), 0);
    EXPECT_EQ (fifo.writeIndex.load(), 0);

    for (const auto v : latest (fifo, 8192))
        ASSERT_EQ (v, 0.0f);
}

TEST (AnalyserFifo, NewestSamplesComeLastAfterZeros)
{
    AnalyserFifo fifo;
    const auto samples = ramp (100);
    fifo.push (samples.data(), 100);

    // Asking for 8192 samples after only 100 were pushed gives 8192 - 100 = 8092 zeros first, then
    // the ramp.
    const auto out = latest (fifo, 8192);
    for (int i = 0; i < 8092; ++i)
        ASSERT_EQ (out[(size_t)i], 0.0f) << i;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out[(size_t)(8092 + i)], samples[(size_t)i]) << i;

    EXPECT_EQ (fifo.totalWritten.load(), 100);
}

TEST (AnalyserFifo, WrapsAroundTheEnd)
{
    AnalyserFifo fifo;
    // Filling 32760 of the 32768 slots leaves 8 before the end, so the next push of 16 splits in
    // half: samples[7] lands in slot 32767 and samples[8] in slot 0.
    const auto filler = ramp (32760, 0.0f);
    fifo.push (filler.data(), (int)filler.size());
    ASSERT_EQ (fifo.writeIndex.load(), 32760);

    const auto samples = ramp (16, 100000.0f);
    fifo.push (samples.data(), 16);

    EXPECT_EQ (fifo.writeIndex.load(), 8);
    EXPECT_EQ (fifo.buffer[32767], samples[7]);
    EXPECT_EQ (fifo.buffer[0], samples[8]);
    EXPECT_EQ (latest (fifo, 16), samples);
    // The total goes on counting where the index wraps: 32760 + 16 = 32776, and 32776 - 32768 = 8.
    EXPECT_EQ (fifo.totalWritten.load(), 32776);
}

TEST (AnalyserFifo, OversizedPushKeepsTheLast32768)
{
    AnalyserFifo fifo;
    const auto samples = ramp (40000);
    fifo.push (samples.data(), 40000);

    // The total counts the 7232 samples that no longer fit as well, so the oldest one still
    // readable is samples[7232].
    EXPECT_EQ (fifo.totalWritten.load(), 40000);
    const auto out = latest (fifo, analyserFifoSize);
    for (int i = 0; i < analyserFifoSize; ++i)
        ASSERT_EQ (out[(size_t)i], samples[(size_t)(40000 - analyserFifoSize + i)]) << i;
}

TEST (AnalyserFifo, NonPositiveCountsDoNothing)
{
    AnalyserFifo fifo;
    const float x = 1.0f;
    fifo.push (&x, 0);
    fifo.push (&x, -5);
    EXPECT_EQ (fifo.totalWritten.load(), 0);
    EXPECT_EQ (fifo.writeIndex.load(), 0);

    float out = 7.0f;
    fifo.readLatest (&out, 0);
    EXPECT_EQ (out, 7.0f);
}

// A writer pushes a running sample count in blocks while a reader copies the newest 8192:
// each copy must be one unbroken run that ends between the totals seen around it.
TEST (AnalyserFifo, ConcurrentReaderSeesWholeRunsAndAWholeTotal)
{
    constexpr int block = 512;
    constexpr int blocks = 4000; // stays below 2^24 so every count is exact in a float
    AnalyserFifo fifo;
    std::atomic<bool> done{false};

    std::thread writer ([&]
                        {
                            std::vector<float> data (block);
                            for (int b = 0; b < blocks; ++b)
                            {
                                // Each sample holds its own place in the stream, counted from 1,
                                // so the last value of a block equals the total after it: block 2
                                // ends at 1536.
                                for (int i = 0; i < block; ++i)
                                    data[(size_t)i] = (float)(b * block + i + 1);
                                fifo.push (data.data(), block);
                                // Yielding every 16 blocks, or 8192 samples, lets the reader in
                                // before the writer has gone far round the ring.
                                if (b % 16 == 0)
                                    std::this_thread::yield();
                            }
                            done = true; });

    std::vector<float> out (8192);
    std::int64_t lastTotal = 0;
    int checkedReads = 0;

    while (!done.load())
    {
        // Reading the total on both sides of the copy gives the bounds that the newest copied
        // sample is held to.
        const auto before = fifo.totalWritten.load();
        fifo.readLatest (out.data(), 8192);
        const auto after = fifo.totalWritten.load();

        ASSERT_GE (before, lastTotal);
        // Pushes are whole blocks of 512, so any other remainder would mean the total was seen
        // halfway through a push.
        ASSERT_EQ (before % block, 0);
        ASSERT_EQ (after % block, 0);
        lastTotal = after;

        // Only a reader stalled for three quarters of the ring could see overwritten samples.
        if (before < 8192 || after - before > 16384)
            continue;

        // The newest sample may lie up to one block past the later total, since a push can have
        // stored its samples before its total shows.
        const auto newest = (std::int64_t)out.back();
        ASSERT_GE (newest, before);
        ASSERT_LE (newest, after + block);

        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_EQ (out[i], out[i - 1] + 1.0f) << "at " << i;

        ++checkedReads;
    }

    writer.join();
    EXPECT_EQ (fifo.totalWritten.load(), (std::int64_t)block * blocks);
    EXPECT_EQ (latest (fifo, 1)[0], (float)(block * blocks));
    // The count is only recorded, as thread scheduling decides how many copies qualify for the
    // check.
    RecordProperty ("checkedReads", checkedReads);
}

namespace
{
// With a frame of n samples, cyclesPerFrame is also the bin number: 100 is centred on bin 100, and
// 250.5 falls halfway between two bins.
std::vector<float> sine (int n, double cyclesPerFrame, float amplitude)
{
    std::vector<float> x ((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerFrame * i / n);
    return x;
}
} // namespace

// Every reading below holds for JUCE's transform (the match fit's) and for our own (the
// display's).
class SpectrumAnalyserTransforms : public testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P (SpectrumAnalyser, SpectrumAnalyserTransforms, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& info)
                          { return info.param ? std::string ("OwnRealTransform") : std::string ("JuceTransform"); });

TEST_P (SpectrumAnalyserTransforms, SilenceGivesNoPower)
{
    // The order 13 gives frames of 2^13 = 8192 samples, and a real input of that size has 8192 / 2
    // + 1 = 4097 bins.
    SpectrumAnalyser analyser (13, GetParam());
    ASSERT_EQ (analyser.size, 8192);

    const std::vector<float> silence (8192, 0.0f);
    const auto& power = analyser.powerSpectrum (silence.data());
    ASSERT_EQ (power.size(), 4097u);

    for (const auto p : power)
        ASSERT_EQ (p, 0.0f);
}

TEST_P (SpectrumAnalyserTransforms, ConstantInputLandsInBinZero)
{
    SpectrumAnalyser analyser (13, GetParam());
    const std::vector<float> dc (8192, 1.0f);
    const auto& power = analyser.powerSpectrum (dc.data());

    // The scale makes a sine of amplitude 1 read 1, although its energy is split between a
    // positive and a negative frequency. A constant is not split, so its amplitude reads doubled
    // and its power is 4.
    EXPECT_NEAR (power[0], 4.0f, 4.0e-4f);
    EXPECT_LT (power[5], 1.0e-6f);
}

// A sine centred on a bin reads its squared amplitude there; the window's main lobe puts
// (0.48829 / 2 / 0.35875)^2 = 0.463 of it in each neighbour, and almost nothing further out.
TEST_P (SpectrumAnalyserTransforms, SineReadsItsPowerAtItsBin)
{
    struct Case
    {
        int bin;
        float amplitude;
    };

    const Case cases[] = {{100, 1.0f}, {100, 0.25f}, {37, 0.5f}, {2000, 0.1f}, {4000, 1.0f}};
    SpectrumAnalyser analyser (13, GetParam());

    for (const auto& c : cases)
    {
        const auto x = sine (8192, c.bin, c.amplitude);
        const auto copy = x;
        const auto& power = analyser.powerSpectrum (x.data());
        const auto expected = c.amplitude * c.amplitude;
        // The window's first cosine term divides evenly between the two neighbouring bins, hence
        // the half; dividing by the constant term and squaring gives power relative to the peak.
        const auto neighbour = std::pow (0.48829 / 2.0 / 0.35875, 2.0) * expected;

        SCOPED_TRACE (testing::Message() << "bin " << c.bin << ", amplitude " << c.amplitude);
        EXPECT_NEAR (power[(size_t)c.bin], expected, expected * 1.0e-3f);
        EXPECT_NEAR (power[(size_t)c.bin - 1], neighbour, expected * 1.0e-3f);
        EXPECT_NEAR (power[(size_t)c.bin + 1], neighbour, expected * 1.0e-3f);
        EXPECT_LT (power[(size_t)c.bin + 5], expected * 1.0e-6f);
        EXPECT_EQ (x, copy) << "the input must be left as it was";

        const auto peak = std::max_element (power.begin(), power.end()) - power.begin();
        EXPECT_EQ (peak, c.bin);
    }
}

// The window spreads an off-bin sine over its neighbours, but the level read at the nearest
// bin only drops by the window's known scalloping loss (under 0.83 dB for 4-term Blackman-Harris).
TEST_P (SpectrumAnalyserTransforms, OffBinSineLosesOnlyTheScallopingLoss)
{
    SpectrumAnalyser analyser (13, GetParam());
    const auto x = sine (8192, 250.5, 1.0f);
    const auto& power = analyser.powerSpectrum (x.data());

    // A centred sine of amplitude 1 reads 0 dB, so this value is the loss itself. Halfway between
    // bins is the worst case, and the limits below bracket the expected -0.83 dB.
    const auto db = 10.0f * std::log10 (std::max (power[250], power[251]));
    EXPECT_LT (db, -0.7f);
    EXPECT_GT (db, -0.9f);
}
