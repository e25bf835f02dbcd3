#include "editor/Favourites.h"

#include "processor/SafeXml.h"
#include "processor/StoredFile.h"

#include <unordered_set>

namespace ui
{
namespace
{
    const juce::String onlyFavouritesLine ("#onlyFavs=1");
} // namespace

Favourites::Favourites (const juce::File& favouritesFile)
    : file (favouritesFile)
{
}

juce::String Favourites::keyFor (const juce::String& name, bool isUserPreset)
{
    return (isUserPreset ? "user:" : "factory:") + name.trim();
}

void Favourites::load()
{
    keys.clear();
    unreadLines.clear();
    onlyFavs = false;
    fileTime = file.getLastModificationTime();

    juce::MemoryBlock bytes;
    const auto status = readStoredFile (file, maximumFavouritesFileBytes, bytes);
    mayWrite = status != StoredFileStatus::refused;

    if (status != StoredFileStatus::opened)
        return;

    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    // Keys are many only in a damaged file, but then there may be 100,000 of them: looked up in
    // a set, not in the list.
    std::unordered_set<juce::String> seen;

    for (size_t start = 0; start < size;)
    {
        auto end = start;

        while (end < size && text[end] != '\n')
            ++end;

        const std::string raw (text + start, end > start && text[end - 1] == '\r' ? end - start - 1 : end - start);
        start = end + 1;

        // Lenient on purpose: the file is plain text that people may edit by hand. What is not
        // text (another encoding, binary) is not ours to judge or drop, and is kept whole.
        if (!isValidUtf8 (raw.data(), raw.size()) || raw.find ('\0') != std::string::npos)
        {
            unreadLines.push_back (raw);
            continue;
        }

        // Text lines may also end in a lone CR, as JUCE reads them.
        for (auto line : juce::StringArray::fromLines (juce::String::fromUTF8 (raw.data(), (int)raw.size())))
        {
            line = line.trim();

            if (line == onlyFavouritesLine)
                onlyFavs = true;
            else if (line.isNotEmpty() && !line.startsWithChar ('#') && seen.insert (line).second)
                keys.add (line);
        }
    }
}

void Favourites::save()
{
    if (mayWrite)
    {
        file.getParentDirectory().createDirectory();

        juce::MemoryOutputStream text;

        const auto addLine = [&text] (const void* data, size_t numBytes)
        {
            text.write (data, numBytes);
            text.write ("\r\n", 2);
        };

        if (onlyFavs)
            addLine (onlyFavouritesLine.toRawUTF8(), onlyFavouritesLine.getNumBytesAsUTF8());

        for (const auto& key : keys)
            addLine (key.toRawUTF8(), key.getNumBytesAsUTF8());

        for (const auto& line : unreadLines)
            addLine (line.data(), line.size());

        // Refused, and the file left as it is, when something other than a file has its name.
        replaceStoredFile (file, text.getData(), text.getDataSize());
    }

    fileTime = file.getLastModificationTime();
}

void Favourites::reloadIfChanged()
{
    if (file.getLastModificationTime() != fileTime)
        load();
}

bool Favourites::isFavourite (const juce::String& name, bool isUserPreset)
{
    reloadIfChanged();
    return keys.contains (keyFor (name, isUserPreset));
}

bool Favourites::onlyFavourites()
{
    reloadIfChanged();
    return onlyFavs;
}

void Favourites::toggle (const juce::String& name, bool isUserPreset)
{
    reloadIfChanged();
    const auto key = keyFor (name, isUserPreset);

    if (keys.contains (key))
        keys.removeString (key);
    else
        keys.add (key);

    save();
}

void Favourites::toggleOnlyFavourites()
{
    onlyFavs = !onlyFavourites();
    save();
}

int Favourites::step (int current, int count, int direction, const std::vector<FactoryPreset>& table)
{
    if (count <= 0)
        return 0;

    reloadIfChanged();

    const auto isFactoryFavourite = [this, &table] (int index)
    {
        return juce::isPositiveAndBelow (index, (int)table.size()) && keys.contains (keyFor (table[(size_t)index].name, false));
    };

    // Only user presets marked: restricting would leave the arrows nowhere to go.
    auto restricted = false;

    if (onlyFavs)
        for (int i = 0; i < (int)table.size() && !restricted; ++i)
            restricted = isFactoryFavourite (i);

    for (int k = 1; k <= count; ++k)
    {
        const auto candidate = ((current + k * direction) % count + count) % count;

        if (!restricted || isFactoryFavourite (candidate))
            return candidate;
    }

    return current;
}
} // namespace ui
