/*
 * Folds parameter values, engine display values and the view's own state into one 64-bit number
 * that can be compared from frame to frame. The constructor sorts the parameters once into two
 * lists of pointers, and of() then reads those and the live members in a fixed order. Order
 * counts, so two signatures compare meaningfully only when they come from the same sequence of
 * steps.
 */
#include "editor/FrameSignature.h"

#include "editor/SpectrumView.h"
#include "processor/SylvaretProcessor.h"

#include <cstring>

namespace ui
{
FrameSignature::FrameSignature (SylvaretProcessor& p)
    : processor (p)
{
    // Parameters without an ID, or unknown to the parameter tree, have no raw value to point at
    // and are asked through getValue() instead. The pointers are kept, so the processor must
    // outlive this object.
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);

        if (const auto* value = withId != nullptr ? processor.parameters.getRawParameterValue (withId->paramID) : nullptr)
            parameterValues.push_back (value);
        else
            otherParameters.push_back (parameter);
    }
}

juce::uint64 FrameSignature::of (const SpectrumView& view) const
{
    juce::uint64 hash = 14695981039346656037ull;

    // Whole values at a time: each step is a bijection of the hash, so any one value changing
    // changes the result.
    const auto add = [&hash] (const auto value)
    {
        static_assert (sizeof (value) <= sizeof (juce::uint64));
        // Zeroed first because a float or bool fills only part of the eight bytes, and the rest
        // must be the same on each call.
        juce::uint64 bits = 0;
        std::memcpy (&bits, &value, sizeof (value));
        // The multiplier is odd, so multiplying modulo 2^64 can be undone and loses nothing.
        hash = (hash ^ bits) * 1099511628211ull;
    };

    for (const auto* value : parameterValues)
        add (value->load (std::memory_order_relaxed));

    for (const auto* parameter : otherParameters)
        add (parameter->getValue());

    const auto& engine = processor.engine;

    for (int b = 0; b < numBands; ++b)
    {
        add (engine.bandGainDb[b].load());
        add (engine.bandFreqHz[b].load());
        add (engine.bandMotion[b].load());
        add (engine.bandHarmonicsLevel[b].load());
    }

    add (engine.pitchHz.load());
    add (engine.pitchConfidence.load());
    add (processor.suppressorFftSize.load());
    add (processor.soloBand.load());
    add (processor.sampleRate.load());
    add (view.displayRange());

    // A braced list needs one common type, so the ints, floats and bools are each added in their
    // own way.
    for (const auto value : {view.mode, view.cardBand, view.hoverNode, view.hoverCardBand, view.hoverSustainBand,
                             view.dragBand, view.dragMode, view.numPoints, view.getWidth(), view.getHeight()})
        add (value);

    for (const auto band : view.selection)
        add (band);

    const auto& marquee = view.marquee;

    for (const auto value : {marquee.getX(), marquee.getY(), marquee.getWidth(), marquee.getHeight()})
        add (value);

    for (const auto flag : {view.freeze, view.inputCurve.valid, view.outputCurve.valid, view.sidechainCurve.valid,
                            view.layerCurve.valid, view.frozenCurve.valid})
        add (flag);

    return hash;
}
} // namespace ui
