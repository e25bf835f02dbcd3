#include "editor/Favourites.h"

#include "processor/SafeXml.h"
#include "processor/StoredFile.h"
#include "processor/StoredFileSharing.h"

#include <unordered_set>

namespace ui
{
namespace
{
    const juce::String onlyFavouritesLine ("#onlyFavs=1");

    // A change holds the lock for one small read and write; another instance's change is over
    // long before this. Past it, something is wrong, and the change is reported unsaved.
    constexpr int lockTimeoutMs = 1000;

    juce::File lockFileFor (const juce::File& file)
    {
        return file.getSiblingFile ("." + file.getFileName() + ".lock");
    }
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
    lines.clear();
    onlyFavs = false;

    // Taken before reading: a save in between only makes the next query read again.
    stamp = StoredFileStamp::of (file);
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

        std::string raw (text + start, end > start && text[end - 1] == '\r' ? end - start - 1 : end - start);
        start = end + 1;

        // Lenient on purpose: the file is plain text that people may edit by hand. What is not
        // text (another encoding, binary) is not ours to judge or drop, and is kept whole.
        if (!isValidUtf8 (raw.data(), raw.size()) || raw.find ('\0') != std::string::npos)
        {
            lines.push_back ({{}, std::move (raw)});
            continue;
        }

        // Text lines may also end in a lone CR, as JUCE reads them.
        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (raw.data(), (int)raw.size())))
        {
            const auto trimmed = line.trim();

            if (trimmed == onlyFavouritesLine)
            {
                onlyFavs = true;
            }
            else if (trimmed.startsWithChar ('#'))
            {
                lines.push_back ({{}, line.toStdString()});
            }
            else if (trimmed.isNotEmpty() && seen.insert (trimmed).second)
            {
                keys.add (trimmed);
                lines.push_back ({trimmed, {}});
            }
        }
    }
}

bool Favourites::save()
{
    if (!mayWrite)
        return false;

    file.getParentDirectory().createDirectory();

    juce::MemoryOutputStream text;

    const auto addLine = [&text] (const void* data, size_t numBytes)
    {
        text.write (data, numBytes);
        text.write ("\r\n", 2);
    };

    const auto addKey = [&addLine] (const juce::String& key)
    { addLine (key.toRawUTF8(), key.getNumBytesAsUTF8()); };

    if (onlyFavs)
        addKey (onlyFavouritesLine);

    // Keys stay where they stood among the kept lines; new ones follow them all.
    std::unordered_set<juce::String> toWrite (keys.begin(), keys.end());

    for (const auto& line : lines)
    {
        if (line.key.isEmpty())
            addLine (line.kept.data(), line.kept.size());
        else if (toWrite.erase (line.key) > 0)
            addKey (line.key);
    }

    for (const auto& key : keys)
        if (toWrite.erase (key) > 0)
            addKey (key);

    // Refused, and the file left as it is, when something other than a file has its name.
    if (!replaceStoredFile (file, text.getData(), text.getDataSize()))
        return false;

    stamp = StoredFileStamp::of (file);
    fileTime = file.getLastModificationTime();
    return true;
}

void Favourites::reloadIfChanged()
{
    if (StoredFileStamp::of (file) != stamp)
        load();
}

template <typename Edit>
bool Favourites::change (Edit&& edit)
{
    file.getParentDirectory().createDirectory();
    const StoredFileLock lock (lockFileFor (file), lockTimeoutMs);

    // What the file holds now, whatever its times say: the last instance to write may have done
    // so within the same tick of the clock.
    if (lock.isLocked())
        load();
    else
        reloadIfChanged();

    edit();

    // Without the lock, writing could undo another instance's change: held for the session.
    return lock.isLocked() && save();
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

bool Favourites::toggle (const juce::String& name, bool isUserPreset)
{
    const auto key = keyFor (name, isUserPreset);

    return change ([this, &key]
                   {
                       if (keys.contains (key))
                           keys.removeString (key);
                       else
                           keys.add (key); });
}

bool Favourites::toggleOnlyFavourites()
{
    return change ([this]
                   { onlyFavs = !onlyFavs; });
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
