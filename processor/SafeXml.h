#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Reading what the plug-in stored earlier (host blobs, user presets, the settings file, the
// shared capture): the bytes may be damaged or hostile, and no byte sequence may crash, hang or
// corrupt a load.
//
// Stored XML is parsed by expat straight into a juce::XmlElement tree; JUCE's own parser never
// sees it. JUCE's parser descends the stack once per level of nesting, loops on some invalid
// UTF-8 and reads past the end of some truncated references, and a depth check in front of it
// would have to read XML exactly as it does to be safe. expat is iterative, checks well-formedness
// and UTF-8 itself and has long been fuzzed; building the tree from its callbacks keeps the whole
// load linear in the input, and leaves one parser that decides what a document says.

// Far more than any stored state or preset (about 100 KB), far less than what would stall a load.
inline constexpr size_t maximumStoredXmlBytes = 16 * 1024 * 1024;

// Stored states nest about five levels; JUCE's tree code recurses once per level.
inline constexpr int maximumStoredXmlDepth = 64;

// The richest stored element carries about 45 attributes; an element carrying more is not ours,
// and JUCE looks attributes up one by one.
inline constexpr int maximumStoredXmlAttributes = 128;

// Stored documents use about 60 different names; every new one is interned for the life of the
// process.
inline constexpr int maximumStoredXmlNames = 1024;

// Strict UTF-8 (RFC 3629): no over-long forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence. JUCE's own check lets over-long forms through.
bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

// The element tree of stored XML, or nothing when the bytes are not one well-formed UTF-8 XML
// document without a document type, are larger than maximumStoredXmlBytes, nest deeper than
// maximumStoredXmlDepth, put more than maximumStoredXmlAttributes on one element, use more than
// maximumStoredXmlNames names, or name an attribute "base64:..." (JUCE's value trees would read
// such an attribute as binary data under another attribute's name). Text between elements is not
// kept: no stored format has any. The bytes end at the first NUL, as in JUCE's state blobs.
// A numeric character reference to a character that XML cannot carry, as JUCE writes one for a
// control character or a lone surrogate in a file name, reads as U+FFFD instead of refusing the
// whole document.
// Elements nested deeper than keptDepth (the root is level 1) are judged like all others but
// left out of the tree, for readers that use only the levels of their format.
std::unique_ptr<juce::XmlElement> parseStoredXml (const void* data, size_t numBytes, int keptDepth = maximumStoredXmlDepth);

// The same for a file, read without decoding; a missing or unreadable file, or anything but a
// regular file, gives nothing.
std::unique_ptr<juce::XmlElement> readStoredXmlFile (const juce::File& file);

// A small text file as written (UTF-8), or empty text when it is missing, unreadable, not a
// regular file, longer than maximumBytes or not valid UTF-8.
juce::String readStoredTextFile (const juce::File& file, size_t maximumBytes);

// The text with every character that XML 1.0 cannot carry (control characters but tab, line
// feed and carriage return; U+FFFE and U+FFFF) replaced by U+FFFD. JUCE writes them as
// character references that no conforming parser reads back.
juce::String xmlSafeText (const juce::String& text);

// Makes every text property of the tree and its descendants XML-safe, so that what is saved can
// be read again.
void makeXmlSafe (juce::ValueTree& tree);
