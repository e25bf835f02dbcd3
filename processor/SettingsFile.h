#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Per-user files shared by every instance on the machine. Each is replaced whole or not at all;
// for the settings and the capture the last writer wins.

// "settings.xml" in the user's application-data folder, under "Tessvale Audio/Sylvaret".
juce::File settingsFile();

// "captured-reference.txt" beside the settings file.
juce::File capturedReferenceFile();

// The editor settings that the settings file carries besides the quality, in file order.
const juce::StringArray& settingsKeys();

// The display settings every new instance starts from before the settings file is read; "fps"
// is left out, as it reads as 0 while absent.
void seedDisplaySettings (juce::ValueTree& state);
