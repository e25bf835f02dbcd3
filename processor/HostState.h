#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The type of the state tree and of every stored state: the saved blob's root, A/B slots and
// user preset files.
inline constexpr const char* stateTreeType = "SYLVARET";

// The state layout that saving writes; a state without "schema" is layout 1.
inline constexpr int currentStateSchema = 2;

// The XML of a host blob in JUCE's state wrapper (as copyXmlToBinary writes it), read as
// parseStoredXml reads stored XML; nothing when the data is not such a blob or its XML is refused.
// Only the levels a blob uses are kept: the root, "AB", the slots and their entries.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

// Case is ignored, so a state written with a lower-case root still loads.
bool isStateTreeType (const juce::String& typeName);

// A loaded state rebuilt as the live state needs it: the exact state type (later saves and
// slot checks rely on it), the loaded root properties, and exactly one parameter entry for each
// parameter, in the layout's order. The first "PARAM" entry of an id gives the value; a value
// that is missing or not a finite number, and a parameter the tree lacks, give the default, so
// that what loads never depends on the state it replaces. Nothing else is kept: no "AB" child,
// no duplicate or unknown entry, no parameter id on any other element. What loads therefore
// saves back as the same parameters, and a state with many entries, or with earlier states
// nested in its slots, costs one pass over its own level.
juce::ValueTree normaliseStateTree (const juce::XmlElement& xml, const juce::AudioProcessor& processor);

// The editor settings: how the plug-in is shown, not how it sounds. A user preset that
// replaces the state keeps the ones in force; an A/B slot brings back its own, as they were
// when the slot was left, so each slot is seen the way it was last seen.
const juce::StringArray& editorSettingKeys();

// Sets every editor setting that the live tree holds on a tree about to replace it.
void keepEditorSettings (juce::ValueTree& tree, const juce::ValueTree& live);
