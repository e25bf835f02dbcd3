/*
 * Paints the editor's controls in place of JUCE's stock drawing. JUCE calls these methods while
 * painting, a text button's background before its text. Variations come from properties set on the
 * component itself ("accent", "bipolar", "tab", "status", "flat", "preset"), which flag and
 * accentOf read afresh on each paint, so the look stores nothing about a control. Several methods
 * work in pairs that share measurements: button background and label, menu item size and drawing,
 * tooltip bounds and drawing. Changing a margin or a font height in one usually means changing the
 * other.
 */
#include "editor/Look.h"

#include "editor/EditorHelpers.h"

#include "SylvaretBinaryData.h"

namespace ui
{
namespace
{
    // A property that was never set reads as false, so a component has to opt in to each switch.
    bool flag (const juce::Component& component, const juce::Identifier& name)
    {
        return (bool)component.getProperties().getWithDefault (name, false);
    }

    juce::Colour colour (juce::uint32 argb)
    {
        return juce::Colour (argb);
    }

    // Space between a menu item's text, its image and its submenu arrow.
    constexpr int popupMenuImageGap = 4;
} // namespace

// The colour is stored as a number in a property. It is read as 64 bits and then cut to 32, so a
// value held as a negative int keeps its bits: -1 becomes 0xffffffff, opaque white.
juce::Colour accentOf (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer ("accent");

    // A property that is present but void counts as unset and also gives gold.
    if (value == nullptr || value->isVoid())
        return colour (palette::gold);

    return juce::Colour ((juce::uint32) (juce::int64)*value);
}

Look::Look()
    : typeface (juce::Typeface::createSystemTypefaceFor (SylvaretBinary::MichromaRegular_ttf,
                                                         (size_t)SylvaretBinary::MichromaRegular_ttfSize))
{
    // These ids feed the stock drawing this class leaves alone (alert windows, toggle buttons,
    // menu items without an image) and the findColour calls below. The combo box, tooltip and
    // button methods read the palette directly, so changing their ids here does not alter what
    // those methods paint.
    setColour (juce::PopupMenu::backgroundColourId, colour (palette::menu));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colour (palette::gold).withAlpha (0.22f));
    setColour (juce::PopupMenu::textColourId, colour (palette::text));
    setColour (juce::PopupMenu::highlightedTextColourId, colour (palette::brightText));
    setColour (juce::ComboBox::textColourId, colour (palette::text));
    setColour (juce::ComboBox::backgroundColourId, colour (palette::control));
    setColour (juce::ComboBox::outlineColourId, colour (palette::outline));
    setColour (juce::ComboBox::arrowColourId, colour (palette::gold));
    setColour (juce::TooltipWindow::backgroundColourId, colour (palette::tooltip));
    setColour (juce::TooltipWindow::textColourId, colour (palette::text));
    setColour (juce::ToggleButton::textColourId, colour (palette::text));
    setColour (juce::ToggleButton::tickColourId, colour (palette::gold));
    setColour (juce::ToggleButton::tickDisabledColourId, colour (palette::dimText));
    setColour (juce::TextEditor::backgroundColourId, colour (palette::control));
    setColour (juce::TextEditor::textColourId, colour (palette::text));
    setColour (juce::TextEditor::outlineColourId, colour (palette::outline));
    setColour (juce::TextEditor::focusedOutlineColourId, colour (palette::gold));
    setColour (juce::AlertWindow::backgroundColourId, colour (palette::menu));
    setColour (juce::AlertWindow::textColourId, colour (palette::text));
    setColour (juce::AlertWindow::outlineColourId, colour (palette::outline));
    setColour (juce::TextButton::buttonColourId, colour (palette::control));
    setColour (juce::TextButton::textColourOffId, colour (palette::text));
}

Look::~Look()
{
    typeface = nullptr;
}

// Button labels, apart from the "preset" kind, use this typeface; menus, combo boxes and tooltips
// use JUCE's default one.
juce::Font Look::font (float height) const
{
    return juce::Font (typeface).withHeight (height);
}

// Paints from back to front: shadow, track, value arc, body, rim, gloss, then the pointer. Each
// layer partly covers the one before, so the order matters. Angles are in radians, clockwise from
// twelve o'clock, and sliderPos runs from 0 to 1 between startAngle and endAngle.
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bipolar = flag (slider, "bipolar");
    auto accent = accentOf (slider);
    const auto enabled = slider.isEnabled();
    const auto hover = slider.isMouseOverOrDragging (false);

    // Two pixels are left free on each side; the clamp keeps a very small slider from giving a
    // negative radius.
    const auto wd = (float)std::max (width - 4, 0);
    const auto hd = (float)std::max (height - 4, 0);
    const auto cx = (float)x + 2.0f + wd / 2.0f;
    const auto cy = (float)y + 2.0f + hd / 2.0f;
    const auto r = std::min (wd, hd) / 2.0f;
    const auto body = 0.7f * r;
    const auto tw = std::max (0.12f * r, 2.6f);
    // The radius of the stroke's centre line, so half the stroke and half a pixel come off. A 60
    // by 60 slider gives r = 28, tw = 3.36 and ar = 25.82, which puts the stroke's outer edge at
    // 27.5. The dark groove under the track is 2 wider and ends at 28.5, inside the free margin.
    const auto ar = r - tw / 2.0f - 0.5f;

    // Sine for x and minus cosine for y, because angle 0 points up and y grows downwards.
    const auto pointOnArc = [&] (float angle)
    { return juce::Point<float> (cx + std::sin (angle) * ar, cy - std::cos (angle) * ar); };

    // A soft shadow made of four faint discs, the widest first. Each wider disc also sits lower,
    // its centre 2.5 pixels below the knob's for n = 0 and 4.3 for n = 3. Where all four overlap
    // the black adds up to about 34 percent.
    for (int n = 3; n >= 0; --n)
    {
        const auto c = body + 1.6f * (float)n;
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillEllipse (cx - c, cy - c + 2.5f + 0.6f * (float)n, 2.0f * c, 2.0f * c);
    }

    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    juce::Path track;
    track.addCentredArc (cx, cy, ar, ar, 0.0f, startAngle, endAngle, true);
    g.setColour (colour (0xff07090d));
    g.strokePath (track, juce::PathStrokeType (tw + 2.0f, curved, rounded));
    g.setColour (colour (0xff1b222d));
    g.strokePath (track, juce::PathStrokeType (tw, curved, rounded));

    // A bipolar knob fills from the middle of its travel, the others from the start. With angles
    // -2.4 to 2.4 and sliderPos 0.25, to is -1.2, so a bipolar arc covers -1.2 to 0 and an
    // ordinary one -2.4 to -1.2.
    const auto from = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;
    const auto to = startAngle + sliderPos * (endAngle - startAngle);

    // Replaced before anything is drawn with the accent, so the arc, the body's tint and the
    // pointer's dot all turn grey together.
    if (!enabled)
        accent = colour (palette::dimText).withAlpha (0.6f);

    // With rounded ends, even an arc of almost no length would show as a blob, so a knob at its
    // resting point draws none.
    if (std::abs (to - from) > 0.005f)
    {
        juce::Path value;
        // The path needs its angles in rising order, and a bipolar value below the middle has to <
        // from.
        value.addCentredArc (cx, cy, ar, ar, 0.0f, std::min (from, to), std::max (from, to), true);

        g.setColour (accent.withAlpha (hover ? 0.3f : 0.18f));
        g.strokePath (value, juce::PathStrokeType (2.4f * tw, curved, rounded));

        // The gradient keeps from and to unsorted, so the bright end is at the pointer on either
        // side of the middle. It runs straight between the two points, not along the curve.
        g.setGradientFill (juce::ColourGradient (accent.darker (0.35f), pointOnArc (from),
                                                 accent.brighter (0.25f), pointOnArc (to), false));
        g.strokePath (value, juce::PathStrokeType (tw, curved, rounded));
    }

    // A radial gradient centred up and to the left of the knob's middle, which makes the body look
    // lit from there.
    juce::ColourGradient bodyGradient (colour (0xff434c5c), cx - 0.38f * body, cy - 0.52f * body,
                                       colour (0xff12161d), cx + 0.5f * body, cy + 0.9f * body, true);
    bodyGradient.addColour (0.55, colour (0xff232a35));
    g.setGradientFill (bodyGradient);
    g.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour (accent.withAlpha (hover ? 0.13f : 0.06f));
    g.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);

    // The rim goes from light at the top to dark at the bottom, and is inset by half a pixel to
    // stay within the body.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), cx, cy - body,
                                             juce::Colours::black.withAlpha (0.55f), cx, cy + body, false));
    g.drawEllipse (cx - body + 0.5f, cy - body + 0.5f, 2.0f * body - 1.0f, 2.0f * body - 1.0f, 1.1f);

    // The gloss has faded out at cy, while its ellipse reaches 0.05 of body below that, so its
    // lower edge never shows.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), cx, cy - body,
                                             juce::Colours::white.withAlpha (0.0f), cx, cy, false));
    g.fillEllipse (cx - 0.72f * body, cy - 0.9f * body, 1.44f * body, 0.95f * body);

    // The pointer follows to even when the value arc was skipped.
    const auto s = std::sin (to);
    const auto c = std::cos (to);
    const auto pr = std::max (0.13f * body, 1.8f);
    const juce::Point<float> tip (cx + 0.66f * body * s, cy - 0.66f * body * c);

    g.setColour (colour (palette::brightText).withAlpha (enabled ? 0.35f : 0.15f));
    // The line stops pr short of the tip, at the rim of the dot, so it does not run into the dot's
    // centre.
    g.drawLine (cx + 0.18f * body * s, cy - 0.18f * body * c,
                cx + (0.66f * body - pr) * s, cy - (0.66f * body - pr) * c, 1.2f);

    const auto dot = [&] (float radius, juce::Colour fill)
    {
        g.setColour (fill);
        g.fillEllipse (tip.x - radius, tip.y - radius, 2.0f * radius, 2.0f * radius);
    };

    // Halo, dot and highlight, largest first, since each later disc lies on top of the last.
    dot (2.0f * pr, accent.withAlpha (0.35f));
    dot (pr, accent.brighter (0.4f));
    dot (0.4f * pr, juce::Colours::white.withAlpha (enabled ? 0.8f : 0.3f));
}

// The colour JUCE passes in is ignored. A "tab" button is drawn as a capsule and returns early.
// For the rest the later rules win: "status" comes before the on state, "flat" clears whatever an
// off button had, and mouse feedback is applied last.
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool highlighted, bool down)
{
    const auto on = button.getToggleState();
    const auto accent = accentOf (button);
    const auto bounds = button.getLocalBounds().toFloat();
    // Inset by half a pixel on each side so that a 1-pixel outline centred on the edge stays
    // within the button.
    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max (bounds.getWidth() - 1.0f, 0.0f),
                                    std::max (bounds.getHeight() - 1.0f, 0.0f));
    const auto t = std::max (bounds.getHeight() - 1.0f, 0.0f);

    if (flag (button, "tab"))
    {
        const auto radius = t / 2.0f;
        auto dotAlpha = 0.65f;

        if (on)
        {
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.3f), r.getTopLeft(),
                                                     accent.withAlpha (0.12f), r.getBottomLeft(), false));
            g.fillRoundedRectangle (r, radius);
            g.setColour (accent.withAlpha (0.85f));
            g.drawRoundedRectangle (r, radius, 1.2f);
            dotAlpha = 1.0f;
        }
        else
        {
            g.setColour (colour (palette::control).withAlpha (highlighted ? 1.0f : 0.7f));
            g.fillRoundedRectangle (r, radius);
            g.setColour (highlighted ? accent.withAlpha (0.45f) : colour (palette::outline));
            g.drawRoundedRectangle (r, radius, 1.0f);
        }

        g.setColour (accent.withAlpha (dotAlpha));
        // The dot spans 12.5 to 19.5 from the left. drawButtonText starts a tab's label area at 20
        // to keep clear of it, so move the two together.
        g.fillEllipse (bounds.getX() + 12.5f, bounds.getY() + 0.5f + t / 2.0f - 3.5f, 7.0f, 7.0f);

        if (on)
        {
            g.setColour (accent.withAlpha (0.35f));
            g.fillEllipse (bounds.getX() + 9.5f, bounds.getY() + 0.5f + t / 2.0f - 7.0f, 13.0f, 13.0f);
        }

        return;
    }

    // The corner scales with the height up to t = 24 (t = 20 gives 6.4) and is a fixed 6 above
    // that.
    const auto corner = t / 2.0f > 12.0f ? 6.0f : 0.32f * t;
    auto fill = colour (palette::control);
    auto outline = colour (palette::outline);

    // A status button is coloured in both states, so off reads as a state of its own and not as
    // idle.
    if (flag (button, "status"))
    {
        const auto c = colour (on ? palette::statusOn : palette::statusOff);
        fill = c.withAlpha (on ? 0.18f : 0.12f);
        outline = c.withAlpha (on ? 0.7f : 0.55f);
    }
    else if (on)
    {
        fill = accent.withAlpha (0.2f);
        outline = accent.withAlpha (0.8f);
    }

    // Only the off state is cleared; a flat button that is on keeps its accent fill and outline.
    if (flag (button, "flat") && !on)
    {
        fill = juce::Colours::transparentBlack;
        outline = juce::Colours::transparentBlack;
    }

    // Raising the alpha to at least 0.6 is what makes a flat, off button show a fill under the
    // mouse: its alpha of 0 would otherwise stay 0. Its outline remains clear. An accent fill goes
    // from 0.2 to 0.6, and the opaque plain fill stays opaque.
    if (highlighted)
        fill = fill.brighter (0.08f).withAlpha (std::max (0.6f, fill.getFloatAlpha()));

    if (down)
        fill = fill.darker (0.2f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (r, corner, 1.0f);
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto on = button.getToggleState();
    const auto enabled = button.isEnabled();
    const auto status = flag (button, "status");
    const auto bounds = button.getLocalBounds();

    // The dimmed colour lasts only for a button that is neither on nor a status button; the rules
    // below replace it for those two.
    auto textColour = enabled ? colour (palette::text) : colour (palette::dimText).withAlpha (0.6f);

    if (status)
        textColour = on ? colour (palette::statusOn).brighter (0.3f) : colour (palette::statusOff).brighter (0.25f);
    else if (on)
        textColour = colour (palette::brightText);

    if (highlighted && enabled)
        textColour = textColour.brighter (0.2f);

    if (flag (button, "preset"))
    {
        g.setColour (textColour);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        // The name is centred between 12 pixels from the left and 36 from the right, so a
        // 200-pixel button uses 12 to 164. A name too long for its one line is squeezed or
        // shortened, not wrapped.
        g.drawFittedText (button.getButtonText(), bounds.withTrimmedRight (24).reduced (12, 0),
                          juce::Justification::centred, 1);
        return;
    }

    if (flag (button, "tab"))
    {
        // Tabs choose their colour afresh, dropping the enabled and hover shades worked out above.
        if (on)
            textColour = colour (palette::brightText);
        else
            textColour = colour (palette::dimText).brighter (highlighted ? 0.4f : 0.15f);

        g.setColour (textColour);
        g.setFont (font (9.2f));
        const auto area = bounds.toFloat();
        drawSpacedText (g, button.getButtonText(),
                        {area.getX() + 20.0f, area.getY(), std::max (area.getWidth() - 20.0f, 0.0f), area.getHeight()},
                        juce::Justification::centred, 1.0f);
        return;
    }

    g.setColour (textColour);
    // The letters grow with the button until the cap: a height of 20 gives 8.4, and from 24
    // upwards the size stays 10.
    g.setFont (font (std::min (0.42f * (float)bounds.getHeight(), 10.0f)));
    // A status button shows its toggle state; its own button text is not drawn.
    const auto text = status ? juce::String (on ? "ON" : "OFF") : button.getButtonText();
    drawSpacedText (g, text, bounds.toFloat(), juce::Justification::centred, 0.6f);
}

// The button rectangle JUCE passes is unused, because the arrow sits at a fixed distance from the
// right edge.
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float)std::max (width - 1, 0), (float)std::max (height - 1, 0));

    g.setColour (colour (palette::control));
    g.fillRoundedRectangle (r, 5.0f);

    // Passing true also counts focus held by a child, such as the label while its text is being
    // edited.
    g.setColour (box.hasKeyboardFocus (true) ? colour (palette::gold).withAlpha (0.6f) : colour (palette::outline));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const auto w = (float)width;
    const auto h = (float)height;
    juce::Path arrow;
    arrow.addTriangle (w - 15.5f, h / 2.0f - 1.5f, w - 8.5f, h / 2.0f - 1.5f, w - 12.0f, h / 2.0f + 2.5f);
    g.setColour (accentOf (box));
    g.fillPath (arrow);
}

// The stock look draws only a bottom line under a dialog's text field; ours are framed like
// every other field, gold while typing.
void Look::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only the direct parent is tested, so a field nested deeper in a dialog gets the stock
    // outline, as does a disabled one.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) == nullptr || !editor.isEnabled())
    {
        LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
        return;
    }

    // A read-only field can hold the focus but takes no typing, so it keeps the thin, plain
    // outline.
    const auto focused = editor.hasKeyboardFocus (true) && !editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, focused ? 2 : 1);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (12.5f);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 0, box.getWidth() - 20, box.getHeight());
    // Taken from getComboBoxFont so that the font is set in one place.
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (colour (palette::menu));
    g.setColour (colour (palette::outline));
    g.drawRect (0, 0, width, height, 1);
}

// The largest size an item's text takes; drawPopupMenuItem shrinks it for low rows.
juce::Font Look::getPopupMenuFont()
{
    return juce::Font (14.0f);
}

// The stock item draws an image in place of the tick, so a starred favourite could never show
// that it is the current preset, and it pushes the text of starred items to the right. Here
// every item keeps the tick column at its left, every text starts at the same place, and an
// image stands in a column of its own at the item's right, before any submenu arrow.
void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                              bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                              const juce::String& shortcutKeyText, const juce::Drawable* icon,
                              const juce::Colour* textColour)
{
    if (isSeparator || icon == nullptr)
    {
        // Passing a null icon is what keeps the tick in the stock drawing. The measurements
        // further down follow the stock item's, so that rows with and without an image line up.
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, nullptr, textColour);
        return;
    }

    auto r = area.reduced (1);

    // An inactive item shows no highlight under the mouse, just its usual text at half strength.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // A colour given for the item applies only while it is not highlighted; multiplying the
        // alpha keeps any transparency that colour already has.
        const auto base = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        g.setColour (base.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (std::min (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // A row 24 high leaves 22, so the limit is about 16.9 and the 14-pixel font fits. A row 16
    // high leaves 14 and the font shrinks to about 10.8.
    const auto maxFontHeight = (float)r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The column is taken from the row whether or not there is a tick, so the text always starts
    // at the same x.
    const auto tickArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea.reduced (tickArea.getWidth() / 5.0f, 0.0f), true));
    }

    // From here each column is cut from the right end of what is left of r: arrow, gap, image,
    // gap. The order of the cuts is the order on screen, and the text gets the remainder.
    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float)r.removeFromRight ((int)arrowH).getX();
        const auto halfH = (float)r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
        r.removeFromRight (popupMenuImageGap);
    }

    const auto imageArea = r.removeFromRight (juce::roundToInt (maxFontHeight)).toFloat();
    r.removeFromRight (popupMenuImageGap);

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (small.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }

    // An image smaller than its column is centred at its own size, not enlarged. It is drawn at
    // full strength even when the item is inactive.
    icon->drawWithin (g, imageArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

// A menu asks for an item's size without telling whether it has an image, so every item gets
// room for the image column.
void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                      int& idealWidth, int& idealHeight)
{
    // The stock call has to come first, because the extra width is worked out from the idealHeight
    // it sets.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    // A full row height is more than the image column takes: at 24 this adds 28, while
    // drawPopupMenuItem uses 17 for the image and 4 for its gap.
    if (!isSeparator)
        idealWidth += idealHeight + popupMenuImageGap;
}

// Sizes the tip from the width its text would have on one line, then places it near the pointer
// and inside parentArea.
juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    const auto textWidth = juce::Font (13.0f).getStringWidthFloat (tipText);
    const auto w = std::min (340, (int)textWidth + 24);
    // Lines are counted at 310 although drawTooltip has up to 320 to fill, which leaves slack for
    // words that wrap early. Text 700 wide gives w = 340, three lines and h = 65.
    const auto lines = std::max (1, (int)std::ceil (textWidth / 310.0f));
    const auto h = 17 * lines + 14;

    // The tip wants to be 14 right of and 18 below the pointer and is pushed back at the edges: in
    // a parent 0 to 1000 wide, a 340-wide tip with the pointer at 900 lands at 660. The inner max
    // keeps the upper limit from falling below the lower one when the tip is larger than the
    // parent.
    const auto x = juce::jlimit (parentArea.getX(), parentArea.getX() + std::max (0, parentArea.getWidth() - w), screenPos.x + 14);
    const auto y = juce::jlimit (parentArea.getY(), parentArea.getY() + std::max (0, parentArea.getHeight() - h), screenPos.y + 18);

    return {x, y, std::min (w, parentArea.getWidth()), std::min (h, parentArea.getHeight())};
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (colour (palette::tooltip));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)width, (float)height, 5.0f);

    g.setColour (colour (palette::gold).withAlpha (0.5f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float)width - 1.0f, (float)height - 1.0f, 5.0f, 1.0f);

    g.setColour (colour (palette::text));
    // The same font height as getTooltipBounds measures with; if they differ, the text no longer
    // fits the box.
    g.setFont (juce::Font (13.0f));
    // The margins of 10 and 6 match the 24 and 14 that getTooltipBounds adds to the text's size.
    g.drawFittedText (text, {10, 6, width - 20, height - 12}, juce::Justification::centredLeft, 6);
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // The window's grip lies over the corner of the output panel. Its ridges keep to the far
    // corner of its square, clear of the panel's rounded edge at every scale down to the
    // smallest window (where that edge comes within 8 pixels of the window's).
    const auto width = (float)w;
    const auto height = (float)h;
    const auto thickness = 1.2f;
    g.setColour (juce::Colour (palette::dimText).withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.6f));

    // Each reach is the share of the sides that a ridge cuts off. In a 16 by 16 square, 0.5 draws
    // from (8, 16) to (16, 8), and the other two run parallel to it.
    for (const auto reach : {0.72f, 0.5f, 0.28f})
        g.drawLine (width * (1.0f - reach), height, width, height * (1.0f - reach), thickness);
}
} // namespace ui
