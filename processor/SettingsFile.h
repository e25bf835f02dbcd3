#pragma once

#include <juce_core/juce_core.h>

// Per-user files shared by every instance on the machine, without locking: the last writer wins.

// "settings.xml" in the user's application-data folder, under "Tessvale Audio/Sylvaret".
juce::File settingsFile();

// "captured-reference.txt" beside the settings file.
juce::File capturedReferenceFile();

// The editor settings that the settings file carries besides the quality, in file order.
const juce::StringArray& settingsKeys();
