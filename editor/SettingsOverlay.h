#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The settings page over the display: oversampling, analyser speed and tilt, refresh rate and
// tooltips, stored with the project and, on request, as the default for new instances. Its
// controls are members of the main view; this file sets them up, handles them and paints the page.
namespace ui
{
// The analyser tilts on offer, in dB per octave, in the order of the tilt box.
inline constexpr std::array<double, 4> tiltChoices{0.0, 3.0, 4.5, 6.0};

// The tilt box item that shows a stored tilt: a value that is none of the choices shows the one
// whose band it falls in (below 1, below 4, below 5, from 5 up).
int tiltIndexFor (double dbPerOctave);

// The notes beside the controls: version, latency, sidechain and match hints.
juce::String settingsInformationText (int resonanceFftSize);
} // namespace ui
