/*
 * Draws the editor's small controls and turns mouse input into parameter changes. Knob and Pill
 * leave that traffic to JUCE attachments, replaced whenever attach is called, while Segmented and
 * Bars read and write through a processor pointer that may be null. Those two also remember what
 * they last painted, so refresh can compare it with the current values and repaint only on a
 * difference. Their mouse handlers undo the geometry used by paint, so the two sides must change
 * together. Meter only displays a level, and the star drawing at the end shares one path between
 * the icon and the button.
 */
#include "editor/Widgets.h"

#include "editor/EditorHelpers.h"
#include "editor/Look.h"
#include "processor/SylvaretProcessor.h"

#include <cmath>

namespace ui
{
namespace
{
    // The look's typeface at the given height, or a plain font of the fall-back height when a
    // component sits under some other look.
    juce::Font lookFont (const juce::Component& component, float height, float fallbackHeight)
    {
        // getLookAndFeel searches up through the parents, so the result depends on where the
        // component sits when it paints; asking at paint time picks up a later change of look.
        if (auto* look = dynamic_cast<Look*> (&component.getLookAndFeel()))
            return look->font (height);

        return juce::Font (fallbackHeight);
    }
} // namespace

//==============================================================================
Knob::Knob (const juce::String& caption, bool bipolar, juce::Colour accent)
    : name (caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Radians clockwise from twelve o'clock: 3.83 to 8.73 sweeps 4.90, about 281 degrees. The
    // midpoint is 6.28, one full turn, so the middle of the travel points straight up and the gap
    // is at the bottom.
    slider.setRotaryParameters (3.8327432f, 8.733627f, true);
    slider.getProperties().set ("bipolar", bipolar);
    // Stored as 64 bits because an opaque ARGB value does not fit a signed 32-bit integer; whoever
    // reads the property has to convert it back.
    slider.getProperties().set ("accent", (juce::int64)accent.getARGB());
    // A drag of 240 pixels covers the full range.
    slider.setMouseDragSensitivity (240);
    slider.setVelocityBasedMode (false);
    // The value text is drawn by the knob, below the slider's bounds, so the slider's own repaint
    // would leave it stale.
    slider.onValueChange = [this]
    { repaint(); };
    // What paint shows depends on whether the mouse is over the slider, a child that receives
    // those mouse events instead of the knob.
    slider.addMouseListener (&hoverRepaint, false);
    addAndMakeVisible (slider);
}

Knob::~Knob()
{
    // The attachment refers to the slider, and the slider to the listener; both links are cut
    // while everything they point to still exists.
    attachment.reset();
    slider.removeMouseListener (&hoverRepaint);
}

void Knob::resized()
{
    // The bottom 15 pixels are kept for the text that paint draws. At 100 x 75 the slider is a 60
    // pixel square starting at x = 20; a knob shorter than 15 gets an empty slider, not a negative
    // size.
    const auto side = std::max (0, std::min (getWidth(), getHeight() - 15));
    slider.setBounds ((getWidth() - side) / 2, 0, side, side);
}

void Knob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto strip = bounds.withTop (bounds.getBottom() - std::min (bounds.getHeight(), 15.0f));

    // The value replaces the caption only during hover or drag, and only if the knob is bound or
    // has its own text function. An unbound knob keeps showing its caption.
    const auto showsValue = slider.isMouseOverOrDragging (false) && (attachment != nullptr || slider.textFromValueFunction != nullptr);

    if (showsValue)
    {
        g.setColour (juce::Colour (palette::brightText));
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawFittedText (slider.getTextFromValue (slider.getValue()), strip.toNearestInt(),
                          juce::Justification::centred, 1);
        return;
    }

    g.setColour (juce::Colour (palette::dimText).brighter (0.1f));
    g.setFont (lookFont (*this, getWidth() <= 90 ? 7.6f : 8.4f, 9.0f));
    drawSpacedText (g, name, strip, juce::Justification::centred, 0.5f);
}

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old binding goes first, so the slider never answers to two parameters.
    attachment.reset();

    if (auto* parameter = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
        // The parameter reports its default normalised to 0..1, while the slider works in real
        // units, hence the conversion.
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    else
    {
        // Nothing to return to and no parameter text to show: the knob is unbound.
        slider.setDoubleClickReturnValue (false, 0.0);
        // Functions installed by an earlier binding live on the slider and outlast the attachment.
        // Left in place, they would make paint show a value for an unbound knob.
        slider.textFromValueFunction = nullptr;
        slider.valueFromTextFunction = nullptr;
    }

    repaint();
}

void Knob::setAccent (juce::Colour accent)
{
    slider.getProperties().set ("accent", (juce::int64)accent.getARGB());
    repaint();
}

//==============================================================================
Segmented::Segmented (const juce::StringArray& optionList)
    : options (optionList)
{
}

Segmented::~Segmented() = default;

// A getter takes precedence over the processor, and with neither the first option counts as
// selected. The parameter value is truncated to an integer.
int Segmented::getIndex() const
{
    if (getter)
        return getter();

    if (processor != nullptr)
        return (int)processor->getParameterValue (parameterId);

    return 0;
}

void Segmented::paint (juce::Graphics& g)
{
    // The half pixel inset puts the one pixel outline on whole pixels; the clamps keep a tiny
    // component from producing negative sizes.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max ((float)getWidth() - 1.0f, 0.0f),
                                    std::max ((float)getHeight() - 1.0f, 0.0f));

    g.setColour (juce::Colour (palette::control));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (juce::Colour (palette::outline));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const auto n = options.size();

    if (n == 0)
        return;

    const auto selected = getIndex();
    // Remembered for refresh, which compares against what is on screen.
    paintedIndex = selected;
    const auto segmentWidth = r.getWidth() / (float)n;
    g.setFont (lookFont (*this, std::min (0.36f * r.getHeight(), 8.0f), 10.0f));

    for (int i = 0; i < n; ++i)
    {
        const auto sx = r.getX() + (float)i * segmentWidth;

        if (i == selected)
        {
            const juce::Rectangle<float> cell (sx + 1.5f, r.getY() + 1.5f, std::max (segmentWidth - 3.0f, 0.0f),
                                               std::max (r.getHeight() - 3.0f, 0.0f));
            g.setColour (accent.withAlpha (0.24f));
            g.fillRoundedRectangle (cell, 4.0f);
            g.setColour (accent.withAlpha (0.9f));
            g.drawRoundedRectangle (cell, 4.0f, 1.0f);
            g.setColour (juce::Colour (palette::brightText));
        }
        else
        {
            // No divider beside the highlighted segment, whose outline already separates it.
            if (i > 0 && i != selected + 1)
            {
                g.setColour (juce::Colour (palette::outline));
                g.drawVerticalLine (juce::roundToInt (sx), r.getY() + 5.0f, r.getBottom() - 5.0f);
            }

            g.setColour (juce::Colour (palette::dimText));
        }

        drawSpacedText (g, options[i], {sx, r.getY(), segmentWidth, r.getHeight()}, juce::Justification::centred, 0.2f);
    }
}

// Picks up changes that did not come from a click here, without repainting when the highlight
// would stay where it is.
void Segmented::refresh()
{
    if (getIndex() != paintedIndex)
        repaint();
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    const auto n = options.size();

    if (n > 0 && getWidth() > 0)
    {
        // At width 180 with three options, x = 130 gives 2.17 and so index 2. The right edge gives
        // 3, and a press dragged outside can go further, so the result is clamped.
        const auto index = juce::jlimit (0, n - 1, (int)(e.position.x / (float)getWidth() * (float)n));

        // With a setter the owner handles the change entirely: no undo transaction is begun here
        // and no parameter is written.
        if (setter)
        {
            setter (index);
        }
        else if (processor != nullptr)
        {
            const auto edit = beginUndoTransaction (*processor);
            setParameterWithGesture (*processor, parameterId, (float)index);
        }
    }

    repaint();
}

//==============================================================================
Bars::Bars() = default;
Bars::~Bars() = default;

void Bars::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto e = showLabels ? std::max (h - 12.0f, 0.0f) : h;

    g.setColour (juce::Colour (palette::control));
    g.fillRoundedRectangle ({0.0f, 0.0f, w, e}, 4.0f);
    g.setColour (juce::Colour (palette::outline));
    g.drawRoundedRectangle ({0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (e - 1.0f, 0.0f)}, 4.0f, 1.0f);

    const auto n = parameterIds.size();

    if (n == 0)
        return;

    // Two pixels at each side are shared out among the bars. With w = 164 and 16 bars the pitch is
    // 10: each bar is 8 wide with a gap of 2, the first starting at x = 3.
    const auto pitch = (w - 4.0f) / (float)n;
    const auto bottom = 3.0f + (e - 6.0f);
    // The size matters as well as the values: refresh treats a count that differs from the number
    // of parameters as not yet drawn.
    paintedValues.resize ((size_t)n);

    for (int i = 0; i < n; ++i)
    {
        const auto v = barValue (i);
        paintedValues[(size_t)i] = v;
        const auto left = 3.0f + (float)i * pitch;
        // A value of zero still leaves a stub 1.5 pixels high, so each bar stays visible.
        const auto top = bottom - std::max ((e - 6.0f) * v, 1.5f);

        g.setGradientFill (juce::ColourGradient (accent.brighter (0.2f), left, top, accent.darker (0.4f), left, bottom, false));
        g.fillRoundedRectangle ({left, top, pitch - 2.0f, std::max (bottom - top, 0.0f)}, 1.5f);

        if (showLabels)
        {
            g.setColour (juce::Colour (palette::dimText));
            g.setFont (juce::Font (9.5f));
            g.drawText (labels[i], juce::Rectangle<float> (left - 2.0f, h - 12.0f, pitch + 2.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }
}

float Bars::barValue (int index) const
{
    return processor != nullptr ? processor->getParameterValue (parameterIds[index]) : 0.0f;
}

void Bars::refresh()
{
    const auto n = parameterIds.size();
    auto drawn = (int)paintedValues.size() == n;

    // A size mismatch skips the loop altogether, which keeps the index within paintedValues. Exact
    // comparison is fine, since both sides come from barValue.
    for (int i = 0; i < n && drawn; ++i)
        drawn = paintedValues[(size_t)i] == barValue (i);

    if (!drawn)
        repaint();
}

void Bars::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;

    // Begun on the press only; the drag events that follow go straight to editAt.
    const auto edit = beginUndoTransaction (*processor);
    editAt (e);
}

void Bars::mouseDrag (const juce::MouseEvent& e)
{
    editAt (e);
}

void Bars::editAt (const juce::MouseEvent& e)
{
    const auto n = parameterIds.size();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto area = showLabels ? std::max (h - 12.0f, 0.0f) : h;

    // Too small to hold a bar: no height maps to a value.
    if (n == 0 || area <= 6.0f || w <= 4.0f)
        return;

    // The inverse of paint's layout, with each cell taking in half the gap on either side. With w
    // = 164 and 16 bars, x = 57 gives 5.5 and so bar 5, drawn from 53 to 61.
    const auto index = juce::jlimit (0, n - 1, (int)((e.position.x - 2.0f) / ((w - 4.0f) / (float)n)));
    // Height grows upwards while y grows downwards. In an area 46 high, y = 23 gives 1 - 20/40 =
    // 0.5, the height at which paint draws the top of a bar at 0.5.
    const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - 3.0f) / (area - 6.0f));

    // A fast drag skips bars between two events; fill them so the drawn line has no gaps.
    if (lastIndex >= 0 && e.mouseWasDraggedSinceMouseDown())
    {
        // The bars in between all take the current height rather than a slope: going from bar 3 to
        // bar 7 at 0.6 sets bars 3 to 7 to 0.6.
        for (int i = std::min (lastIndex, index); i <= std::max (lastIndex, index); ++i)
            writeBar (i, value);
    }
    else
    {
        writeBar (index, value);
    }

    // This survives the end of a gesture, but a fresh press does not yet count as dragged, so it
    // writes its own bar alone and never fills from the previous gesture.
    lastIndex = index;
    repaint();
}

void Bars::writeBar (int index, float value)
{
    // Needed here too, since mouseDrag reaches this point without the check made in mouseDown.
    if (processor == nullptr)
        return;

    // The bound parameters run 0..1, so the drawn height is also the normalised value.
    if (auto* parameter = processor->parameters.getParameter (parameterIds[index]))
    {
        // Every write is a complete gesture of its own, so a drag across several bars leaves no
        // parameter's gesture open.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

//==============================================================================
Meter::Meter() = default;
Meter::~Meter() = default;

void Meter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto labelWidth = std::min (bounds.getWidth(), 26.0f);
    const auto barWidth = bounds.getWidth() - labelWidth;
    const auto barX = bounds.getX() + labelWidth;

    g.setColour (juce::Colour (palette::dimText));
    g.setFont (juce::Font (9.5f));
    g.drawText (label, bounds.withWidth (labelWidth), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (palette::background));
    g.fillRoundedRectangle ({barX, bounds.getY(), barWidth, bounds.getHeight()}, 2.0f);

    // The level is a linear gain. The floor of 1.0e-9 keeps log10 away from zero, and the clamp
    // then puts silence at -60 dB, an empty bar.
    const auto db = juce::jlimit (-60.0f, 6.0f, 20.0f * std::log10 (std::max (level, 1.0e-9f)));
    // The warning colour starts at a gain of about 0.966.
    const auto end = db > -0.3f ? juce::Colour (palette::warning) : juce::Colour (palette::brightText);

    // The gradient spans the whole bar, not just the filled part, so its end colour shows fully
    // only near the right edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (palette::meterStart), barX, 0.0f, end, bounds.getRight(), 0.0f, false));
    // The 66 dB from -60 to 6 map linearly to the width: a level of 0.5 is about -6 dB and fills
    // 54/66, or 82 percent.
    g.fillRoundedRectangle ({barX, bounds.getY(), std::max (0.0f, barWidth * (db + 60.0f) / 66.0f), bounds.getHeight()}, 2.0f);

    g.setColour (juce::Colour (palette::outline));
    // Marks 0 dB, 60/66 of the way along.
    g.drawVerticalLine (juce::roundToInt (barX + barWidth * 60.0f / 66.0f), bounds.getY(), bounds.getBottom());
}

//==============================================================================
Pill::Pill (const juce::String& buttonText, bool status)
    : juce::TextButton (buttonText)
{
    // A plain text button does not latch; the attachment needs the toggle state to carry the
    // parameter's on and off.
    setClickingTogglesState (true);
    getProperties().set ("status", status);
}

Pill::~Pill()
{
    attachment.reset();
}

void Pill::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();

    // An unknown id leaves the pill unbound, though clicks still flip its own state.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, *this);
}

//==============================================================================
juce::Path starPath (juce::Rectangle<float> area)
{
    const auto outer = std::min (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    juce::Path path;

    for (int i = 0; i < 10; ++i)
    {
        // Ten vertices 36 degrees apart, starting a quarter turn back so that the first points up.
        // Even ones lie on the outer radius, odd ones at 0.45 of it: 8 and 3.6 in a 16 pixel
        // square.
        const auto angle = (float)i * juce::MathConstants<float>::pi / 5.0f - juce::MathConstants<float>::halfPi;
        const auto radius = (i % 2 == 0) ? outer : 0.45f * outer;
        const juce::Point<float> vertex (centre.x + std::cos (angle) * radius, centre.y + std::sin (angle) * radius);

        if (i == 0)
            path.startNewSubPath (vertex);
        else
            path.lineTo (vertex);
    }

    path.closeSubPath();
    return path;
}

std::unique_ptr<juce::Drawable> starIcon (juce::Colour colour, bool filled)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (starPath ({0.0f, 0.0f, 16.0f, 16.0f}));
    // The outline is stroked either way; a transparent fill leaves only that.
    icon->setFill (filled ? colour : juce::Colours::transparentBlack);
    icon->setStrokeFill (colour);
    icon->setStrokeType (juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return icon;
}
} // namespace ui

namespace tessvale
{
FavouriteStar::FavouriteStar (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

void FavouriteStar::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto box = juce::Rectangle<float> ((float)(getWidth() - 16) / 2.0f, (float)(getHeight() - 16) / 2.0f, 16.0f, 16.0f);

    // Losing one pixel on every side keeps the pressed star centred.
    if (down)
        box = {box.getX() + 1.0f, box.getY() + 1.0f, 14.0f, 14.0f};

    const auto path = ui::starPath (box);

    // A set favourite is filled and ignores hovering; only the outlined star reacts to it.
    if (isFavourite)
    {
        g.setColour (onColour);
        g.fillPath (path);
        return;
    }

    g.setColour (highlighted ? onColour.withAlpha (0.8f) : offColour);
    g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace tessvale
