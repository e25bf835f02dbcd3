/*
 * Runs one input through both text parsers and aborts the process when a result breaks a rule,
 * which the fuzzer records as a finding. Text that a parser accepts must also be accepted again
 * after formatting.
 */
#include "processor/ReferenceSpectrum.h"
#include "processor/SafeXml.h"
#include "processor/StepPatterns.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    fprintf (stderr, "sylvaret fuzz finding: %s\n", what);
    abort();
}
} // namespace

// The reference spectrum text and a band's step text, as a stored state hands them over: the
// stored-XML reader has checked them to be UTF-8.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (!isValidUtf8 (text, size))
        return 0;

    const auto input = juce::String::fromUTF8 (text, (int)size);

    std::array<float, numReferencePoints> spectrum{};

    if (parseSpectrum (input, spectrum))
    {
        for (const auto v : spectrum)
            if (!std::isfinite (v))
                fail ("a spectrum value is not finite");

        // Only acceptance is checked on the way back, not equal values, since formatting may
        // round.
        auto again = spectrum;

        if (!parseSpectrum (formatSpectrum (spectrum), again))
            fail ("a spectrum's text form does not read back");
    }

    std::array<float, numSteps> steps{};
    const auto own = parseStepsText (input, steps);

    // Checked even when the parser returned false, so refused text must leave valid steps too. The
    // negated form also catches NaN.
    for (const auto v : steps)
        if (!(v >= 0.0f && v <= 1.0f))
            fail ("a step is outside 0..1");

    if (own)
    {
        auto again = steps;

        if (!parseStepsText (formatStepsText (steps), again))
            fail ("a pattern's text form does not read back");
    }

    return 0;
}
