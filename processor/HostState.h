#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The type of the state tree and of every stored state: the saved blob's root, A/B slots and
// user preset files.
inline constexpr const char* stateTreeType = "SYLVARET";

// The state layout that saving writes; a state without "schema" is layout 1.
inline constexpr int currentStateSchema = 2;

// Whether stored XML text (a host blob's, a user preset's, the settings file's) can go to JUCE's
// parser. The parser descends the stack once per level of nesting, so hostile text nested
// thousands deep would crash the host: nesting is measured first. A document type is refused
// too: its entities expand into elements (and may be read from other files). Stored states
// nest a few levels and carry no type.
bool isSafeToParse (const char* utf8, size_t numBytes);

// The XML of stored text, or nothing when it does not parse or is not safe to parse.
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text);

// Case is ignored, so a state written with a lower-case root still loads.
bool isStateTreeType (const juce::String& typeName);

// A deep copy of a loaded state tree ready to become the live state: the exact state type
// (later saves and slot checks rely on it), no "AB" child, no parameter value that is not a
// finite number, and every parameter the tree lacks present at its default, so that what loads
// never depends on the state it replaces.
juce::ValueTree normaliseStateTree (const juce::ValueTree& tree, const juce::AudioProcessor& processor);

// The editor settings: how the plug-in is shown, not how it sounds. A user preset that
// replaces the state keeps the ones in force; an A/B slot brings back its own, as they were
// when the slot was left, so each slot is seen the way it was last seen.
const juce::StringArray& editorSettingKeys();

// Sets every editor setting that the live tree holds on a tree about to replace it.
void keepEditorSettings (juce::ValueTree& tree, const juce::ValueTree& live);
