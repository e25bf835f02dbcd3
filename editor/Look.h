/*
 * Holds the editor's colours and declares the look that paints with them. The colours are plain
 * ARGB numbers known at compile time, wrapped in juce::Colour where they are used. A component's
 * own accent is carried in its properties and read back by accentOf, while kindColour gives the
 * colour that belongs to an index. Look overrides JUCE's drawing hooks, so its methods are called
 * by JUCE during painting and layout.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ui
{
// Palette of the whole editor; other editor files quote these values by name.
namespace palette
{
    // The entries are all fully opaque; code that needs a translucent shade sets the alpha where
    // it draws.
    inline constexpr juce::uint32 background = 0xff0a0d12;
    inline constexpr juce::uint32 control = 0xff0e1219;
    inline constexpr juce::uint32 cardBottom = 0xff10141b;
    inline constexpr juce::uint32 cardTop = 0xff1c2331;
    inline constexpr juce::uint32 menu = 0xff121720;
    inline constexpr juce::uint32 idleStep = 0xff151a23;
    inline constexpr juce::uint32 tooltip = 0xff1a2130;
    inline constexpr juce::uint32 outline = 0xff222b39;
    inline constexpr juce::uint32 dimText = 0xff7c8798;
    inline constexpr juce::uint32 text = 0xffdfe3ea;
    inline constexpr juce::uint32 brightText = 0xffeee6d3;
    // Equal to the first entry of kindColours but written out separately, so a change here does
    // not carry over.
    inline constexpr juce::uint32 gold = 0xffe1b062;
    inline constexpr juce::uint32 statusOn = 0xff5fbf7a;
    inline constexpr juce::uint32 statusOff = 0xffd2564a;
    inline constexpr juce::uint32 warning = 0xffd9674e;
    inline constexpr juce::uint32 meterStart = 0xff6fa3a8;
    // The same value as the last entry of kindColours, also kept as a separate number.
    inline constexpr juce::uint32 motion = 0xff93dc6c;
} // namespace palette

// Accent colours of the band kinds 0..6, the resonance page (7) and the motion page (8).
inline constexpr std::array<juce::uint32, 9> kindColours{
    0xffe1b062, 0xff4fd6c2, 0xffff8a5c, 0xffec5a86, 0xff6f86ff, 0xff47c8ff, 0xffd88cff, 0xffa58cff, 0xff93dc6c};

// An index outside the table is clamped, not rejected: -1 gives the first colour and 12 the last.
inline juce::Colour kindColour (int index)
{
    return juce::Colour (kindColours[(size_t)juce::jlimit (0, 8, index)]);
}

// The style switches a component carries as properties for the look to read.
juce::Colour accentOf (const juce::Component& component);

// The editor's look: a fixed dark palette, its own knobs, buttons, combo boxes, menus and
// tooltips, and the display typeface compiled into the plug-in.
class Look final : public juce::LookAndFeel_V4
{
public:
    Look();
    // Components refer to their look without owning it, so they must be detached from it before it
    // is destroyed.
    ~Look() override;

    juce::Font font (float height) const;

    // backgroundColour is not used; the fill comes from the palette and the button's properties.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    // Has to allow at least the width that drawPopupMenuItem takes for the image and its gap.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider& slider) override;

    // Decides the size drawTooltip is later given, so both must use the same font height and
    // margins.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    // Reference counted, and shared by the fonts that font() hands out.
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};
} // namespace ui
