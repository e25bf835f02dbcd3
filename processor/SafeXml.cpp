#include "processor/SafeXml.h"

#include "processor/StoredFile.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace
{
// An element whose end tag has not come yet, with the children read so far. Children are
// attached when the element ends: XmlElement appends by walking its whole child list, which
// would make a long flat document quadratic, while prepending the collected list is linear.
struct OpenElement
{
    std::unique_ptr<juce::XmlElement> element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
};

struct TreeBuilder
{
    TreeBuilder (XML_Parser p, int depthToKeep)
        : parser (p)
        , keptDepth (depthToKeep)
    {
    }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    bool addName (const char* name)
    {
        // Looked up before it is added: nearly every name is one seen before.
        if (names.find (name) == names.end())
            names.emplace (name);

        return (int)names.size() <= maximumStoredXmlNames;
    }

    XML_Parser parser;
    const int keptDepth;
    std::vector<OpenElement> open;
    std::unordered_set<std::string> names;
    std::unique_ptr<juce::XmlElement> root;
    bool refused = false;
};

void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& builder = *static_cast<TreeBuilder*> (userData);

    if (builder.refused)
        return;

    if ((int)builder.open.size() >= maximumStoredXmlDepth || !builder.addName (name))
        return builder.refuse();

    auto count = 0;

    while (attributes[2 * count] != nullptr)
        ++count;

    if (count > maximumStoredXmlAttributes)
        return builder.refuse();

    // Below the kept depth an element is judged as any other, but not built.
    const auto kept = (int)builder.open.size() < builder.keptDepth;
    auto element = kept ? std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name)) : nullptr;

    // expat has already refused an attribute given twice.
    for (auto i = 0; i < count; ++i)
    {
        const auto* attributeName = attributes[2 * i];

        if (std::strncmp (attributeName, "base64:", 7) == 0 || !builder.addName (attributeName))
            return builder.refuse();

        if (kept)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributeName)),
                                   juce::String::fromUTF8 (attributes[2 * i + 1]));
    }

    builder.open.push_back ({std::move (element), {}});
}

void XMLCALL endElement (void* userData, const XML_Char*)
{
    auto& builder = *static_cast<TreeBuilder*> (userData);

    if (builder.refused || builder.open.empty())
        return;

    auto finished = std::move (builder.open.back());
    builder.open.pop_back();

    if (finished.element == nullptr)
        return;

    for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
        finished.element->prependChildElement (child->release());

    if (builder.open.empty())
        builder.root = std::move (finished.element);
    else
        builder.open.back().children.push_back (std::move (finished.element));
}

// A document type could declare entities that expand into elements or read other files; no
// stored format has one.
void XMLCALL startDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<TreeBuilder*> (userData)->refuse();
}

bool isXmlCharacter (juce::juce_wchar c) noexcept
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';

    return c < 0xd800 || (c > 0xdfff && c < 0xfffe) || (c > 0xffff && c <= 0x10ffff);
}

// The value of the character reference at text[0] ("&#...;" or "&#x...;") and its length, or
// nothing when the text there is no complete reference of at most ten digits.
bool readCharacterReference (const char* text, size_t available, juce::uint64& value, size_t& length) noexcept
{
    if (available < 4 || text[0] != '&' || text[1] != '#')
        return false;

    const auto hex = text[2] == 'x';
    size_t i = hex ? 3 : 2;
    const auto firstDigit = i;
    value = 0;

    for (; i < available && i - firstDigit <= 10; ++i)
    {
        const auto c = text[i];
        int digit = -1;

        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;

        if (digit < 0)
            break;

        value = value * (hex ? 16u : 10u) + (juce::uint64)digit;
    }

    if (i == firstDigit || i - firstDigit > 10 || i >= available || text[i] != ';')
        return false;

    length = i + 1;
    return true;
}

// JUCE writes every character of a text that is not plain ASCII as a numeric reference,
// including the ones that XML cannot carry (control characters from a Linux file name, a lone
// surrogate from a Windows one), and reads them back; a conforming parser refuses the whole
// document for one of them. Such references are rewritten to U+FFFD, so that one character of a
// name costs that character and not the state. Everything else is left for the parser to judge.
// Returns the input itself when there is nothing to rewrite.
std::pair<const char*, size_t> replaceUncarriedReferences (const char* bytes, size_t numBytes, std::string& rewritten)
{
    static constexpr char replacement[] = "&#xFFFD;";
    size_t copiedUpTo = 0;

    for (auto at = static_cast<const char*> (std::memchr (bytes, '&', numBytes)); at != nullptr;)
    {
        const auto offset = (size_t)(at - bytes);
        juce::uint64 value = 0;
        size_t length = 1;

        if (readCharacterReference (at, numBytes - offset, value, length) && (value > 0x10ffff || !isXmlCharacter ((juce::juce_wchar)value)))
        {
            if (rewritten.empty())
                rewritten.reserve (numBytes + 64);

            rewritten.append (bytes + copiedUpTo, offset - copiedUpTo);
            rewritten.append (replacement);
            copiedUpTo = offset + length;
        }
        else
        {
            length = 1;
        }

        const auto next = offset + length;
        at = next < numBytes ? static_cast<const char*> (std::memchr (bytes + next, '&', numBytes - next)) : nullptr;
    }

    if (copiedUpTo == 0)
        return {bytes, numBytes};

    rewritten.append (bytes + copiedUpTo, numBytes - copiedUpTo);
    return {rewritten.data(), rewritten.size()};
}
} // namespace

bool isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if ((size_t)(end - p) <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (p[k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        p += extra + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const void* data, size_t numBytes, int keptDepth)
{
    if (data == nullptr)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (const auto* nul = static_cast<const char*> (std::memchr (bytes, 0, numBytes)))
        numBytes = (size_t)(nul - bytes);

    if (numBytes == 0 || numBytes > maximumStoredXmlBytes || !isValidUtf8 (bytes, numBytes))
        return {};

    std::string rewritten;
    std::tie (bytes, numBytes) = replaceUncarriedReferences (bytes, numBytes, rewritten);

    // The encoding is fixed: a declaration naming another one must not change how bytes read.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"), &XML_ParserFree);

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get(), juce::jmax (1, keptDepth));
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDocumentType);

    if (XML_Parse (parser.get(), bytes, (int)numBytes, XML_TRUE) != XML_STATUS_OK || builder.refused)
        return {};

    return std::move (builder.root);
}

std::unique_ptr<juce::XmlElement> readStoredXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (readStoredFile (file, maximumStoredXmlBytes, bytes) != StoredFileStatus::opened)
        return {};

    return parseStoredXml (bytes.getData(), bytes.getSize());
}

juce::String readStoredTextFile (const juce::File& file, size_t maximumBytes)
{
    juce::MemoryBlock bytes;

    if (readStoredFile (file, maximumBytes, bytes) != StoredFileStatus::opened)
        return {};

    auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (size == 0 || !isValidUtf8 (text, size))
        return {};

    return juce::String::fromUTF8 (text, (int)size);
}

juce::String xmlSafeText (const juce::String& text)
{
    auto safe = true;

    for (auto p = text.getCharPointer(); !p.isEmpty() && safe;)
        safe = isXmlCharacter (p.getAndAdvance());

    if (safe)
        return text;

    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t)text.length() + 1);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        characters.push_back (isXmlCharacter (c) ? c : (juce::juce_wchar)0xfffd);
    }

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

void makeXmlSafe (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree[name];

        if (!value.isString())
            continue;

        const auto text = value.toString();
        const auto safe = xmlSafeText (text);

        if (safe != text)
            tree.setProperty (name, safe, nullptr);
    }

    for (auto child : tree)
        makeXmlSafe (child);
}
