/*
 * Free functions shared by the editor's components: they turn values into text, draw letter-spaced
 * labels, change parameters and drive undo, and compute filter curves for display. The text
 * functions depend only on their arguments, while the parameter and undo functions act on the
 * processor passed in. Undo, redo and the start of a transaction all flush parameter values into
 * the state tree first, so the undo history is up to date before it is used.
 */
#include "editor/EditorHelpers.h"

#include "engine/EngineConstants.h"
#include "engine/FilterDesign.h"
#include "processor/ParameterIds.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>
#include <complex>

namespace ui
{
namespace
{
    // Nearest integer with halves to even, as the default floating-point rounding mode does.
    int roundHalfEven (double x)
    {
        return (int)std::nearbyint (x);
    }

    juce::String percentText (double fraction)
    {
        // Halves go to the even neighbour: 0.125 becomes 12.5 and prints as "12 %".
        return juce::String (roundHalfEven (fraction * 100.0)) + " %";
    }
} // namespace

juce::String formatHz (float hz)
{
    // Decimals shrink as the value grows: 1500 gives "1.50 kHz" and 12000 gives "12.0 kHz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";

    if (hz < 100.0f)
        return juce::String (hz, 1) + " Hz";

    return juce::String (hz, 0) + " Hz";
}

juce::String formatDb (float db)
{
    // The plus appears only above 0.05, so a value such as 0.04, which prints as 0.0, gets no
    // sign. Negative numbers bring their own minus.
    return juce::String (db > 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String noteName (float hz, bool withCents)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negatives,
    // before the logarithm.
    if (!(hz > 0.0f))
        return "-";

    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    // MIDI note numbers, with 440 Hz as 69. For 450 Hz this gives about 69.39, so note is 69, the
    // octave is 69 / 12 - 1 = 4 and the text is "A4", or "A4 +39" with cents.
    const auto semitones = 12.0 * std::log2 ((double)hz / 440.0) + 69.0;
    const auto note = roundHalfEven (semitones);
    const auto octave = note / 12 - 1;
    // C++ remainders take the sign of the dividend, so the second modulo keeps the index within 0
    // to 11 for notes below zero.
    auto text = juce::String (names[((note % 12) + 12) % 12]) + juce::String (octave);

    if (withCents)
    {
        const auto cents = roundHalfEven ((semitones - note) * 100.0);
        text << (cents < 0 ? " " : " +") << juce::String (cents);
    }

    return text;
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, float spacing)
{
    const auto numChars = text.length();

    if (numChars == 0)
        return;

    const auto& font = g.getCurrentFont();

    juce::GlyphArrangement whole;
    whole.addLineOfText (font, text, 0.0f, 0.0f);

    const auto naturalWidth = whole.getNumGlyphs() > 0 ? whole.getGlyph (whole.getNumGlyphs() - 1).getRight() : 0.0f;
    // Spacing goes between characters only, not after the last: four characters at spacing 2 add 6
    // pixels.
    const auto totalWidth = naturalWidth + (numChars > 1 ? spacing * (float)(numChars - 1) : 0.0f);

    auto x = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + area.getWidth() / 2.0f - totalWidth / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getX() + area.getWidth() - totalWidth;

    // Puts the middle of the span from ascent to descent at the middle of the area, whatever the
    // font size.
    const auto baseline = juce::roundToInt (area.getY() + area.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f);

    for (int i = 0; i < numChars; ++i)
    {
        const auto character = text.substring (i, i + 1);
        g.drawSingleLineText (character, juce::roundToInt (x), baseline, juce::Justification::left);

        juce::GlyphArrangement single;
        single.addLineOfText (font, character, 0.0f, 0.0f);
        // x stays fractional and is rounded only for drawing, so rounding errors do not add up
        // along the line. Whitespace is included in the box; otherwise a space would advance by
        // the spacing alone.
        x += single.getBoundingBox (0, -1, true).getWidth() + spacing;
    }
}

void setParameterWithGesture (SylvaretProcessor& processor, const juce::String& parameterId, float plainValue)
{
    // An unknown id does nothing. The gesture calls let the host treat the change as one complete
    // edit, and the plain value is converted because the host call takes a normalised 0 to 1
    // value.
    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

UserEdits::Edit beginUndoTransaction (SylvaretProcessor& processor, const juce::String& name)
{
    // The returned copy is ignored; the call matters because it flushes pending parameter values
    // to the tree, so earlier changes are recorded before the new transaction opens.
    processor.parameters.copyState();
    processor.undoManager.beginNewTransaction (name);
    return UserEdits::Edit (processor.userEdits);
}

void undoLastEdit (SylvaretProcessor& processor)
{
    // A change still waiting to be flushed has to enter the history first, or undo would step back
    // past it.
    processor.parameters.copyState();
    processor.undoManager.undo();
}

void redoLastEdit (SylvaretProcessor& processor)
{
    processor.parameters.copyState();
    processor.undoManager.redo();
}

void takeBackKeyboardFocus (juce::Component& component)
{
    juce::Component* view = nullptr;

    // There is no early exit, so the outermost ancestor that wants the keyboard wins, or the
    // component itself if no ancestor does.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus())
            view = c;

    if (view == nullptr || !view->isShowing())
        return;

    // The window first: the toolkit may still count the view as focused while the host holds
    // the keys, and would then not ask for them.
    if (auto* peer = view->getPeer())
        peer->grabFocus();

    view->grabKeyboardFocus();
}

float bandValue (SylvaretProcessor& processor, int band, const char* suffix)
{
    // The processor keeps every band parameter's value by column; finding the column is cheaper
    // than building the id and looking it up, which the display does many times a frame.
    if (const auto column = bandParamSuffixes.indexOf (suffix); juce::isPositiveAndBelow (band, numBands) && column >= 0)
        if (const auto* value = processor.bandParamValues[band][column])
            return value->load();

    // Reached when the band is out of range, the suffix is unknown or no value pointer is stored.
    return processor.getParameterValue (bandParameterId (band, suffix));
}

float uiGainToDb (float gain)
{
    // The floor keeps zero and negative gains out of the logarithm; the lowest result is -180 dB.
    return 20.0f * std::log10 (std::max (gain, 1.0e-9f));
}

float filterChainMagnitudeDb (const FilterDesign& design, float warpedFrequency)
{
    using Complex = std::complex<double>;
    const auto w = (double)warpedFrequency;

    Complex h (design.outputGain, 0.0);

    for (int i = 0; i < design.sectionCount; ++i)
    {
        const auto& s = design.sections[(size_t)i];
        // Only the ratio to g matters, so warpedFrequency must be on the same warped scale as g.
        // With s = ju the section is m0 + (m1 s + m2) / (s² + k s + 1). For m0 = m1 = 0, m2 = 1
        // and k = 1.414, u = 1 gives 1 / k = 0.707, about -3 dB.
        const auto u = w / (double)s.g;
        const Complex numerator ((double)s.m2, (double)s.m1 * u);
        const Complex denominator (1.0 - u * u, (double)s.k * u);
        h *= (double)s.m0 + numerator / denominator;
    }

    if (design.hasOnePole)
    {
        const auto u = w / (double)design.onePoleG;
        const Complex ju (0.0, u);
        // Both forms have magnitude 0.707 at u = 1; they differ in which side of that point they
        // attenuate.
        h *= design.onePoleHighPass ? ju / (1.0 + ju) : 1.0 / (1.0 + ju);
    }

    return (float)(20.0 * std::log10 (std::max (std::abs (h), 1.0e-9)));
}

bool filterDesignEqual (const FilterDesign& a, const FilterDesign& b)
{
    // Negated equality makes a NaN count as different. Comparing the counts first lets one loop
    // bound serve both designs, and entries beyond sectionCount are ignored.
    if (a.sectionCount != b.sectionCount || a.hasOnePole != b.hasOnePole || a.onePoleHighPass != b.onePoleHighPass || !(a.onePoleG == b.onePoleG) || !(a.outputGain == b.outputGain))
        return false;

    for (int i = 0; i < a.sectionCount; ++i)
    {
        const auto& x = a.sections[(size_t)i];
        const auto& y = b.sections[(size_t)i];

        if (!(x.g == y.g && x.k == y.k && x.m0 == y.m0 && x.m1 == y.m1 && x.m2 == y.m2))
            return false;
    }

    return true;
}

const char* kindValueLabel (int kind)
{
    switch (kind)
    {
        case kindHarmonics:
            return "AMOUNT";
        case kindTransient:
            return "ATTACK";
        case kindSaturation:
            return "DRIVE";
        case kindWidth:
            return "WIDTH";
        case kindDelay:
            return "ECHO";
        case kindReverb:
            return "REVERB";
        default:
            return "GAIN";
    }
}

juce::String formatBandValue (int kind, float gainDb)
{
    switch (kind)
    {
        case kindHarmonics:
        case kindSaturation:
            // 24 dB stands for 100 %, so -6 dB reads "cut 25 %". Values from -0.05 up to 0 fall
            // through and are clamped to "0 %".
            if (gainDb < -0.05f)
                return "cut " + percentText (juce::jlimit (0.0, 1.25, -(double)gainDb / 24.0));
            // 12 dB reads "50 %", and from 30 dB upwards the text stays at "125 %".
            return percentText (juce::jlimit (0.0, 1.25, (double)gainDb / 24.0));

        case kindWidth:
            if (gainDb <= -29.9f)
                return "mono";
            // Here the decibels become a linear factor: 0 dB is "100 %" and 6 dB is "200 %".
            return percentText (std::pow (10.0, (double)gainDb / 20.0));

        case kindDelay:
        case kindReverb:
            if (gainDb <= -29.9f)
                return "off";
            // The text stops at "+6.0 dB" even when the stored gain is higher.
            return formatDb (std::min (gainDb, 6.0f));

        default:
            return formatDb (gainDb);
    }
}
} // namespace ui
