#pragma once

#include <string>

// A saved state's text made deeper the way A/B copies nest: slot B of each copy carries, inside
// it, the A/B child of the copy before. Stored XML takes about 30 such levels; a reader must
// neither recurse through them nor build what the format never uses.
inline std::string nestThroughSlotB (std::string text, int levels)
{
    const std::string closing = "</SYLVARET>";
    const auto firstSlotB = text.find (closing, text.find ("<SYLVARET", text.find ("<AB"))) + closing.size();
    const auto slotB = text.substr (firstSlotB, text.find (closing, firstSlotB) + closing.size() - firstSlotB);

    for (int level = 0; level < levels; ++level)
    {
        const auto abStart = text.find ("<AB");
        const auto slotBStart = text.find (closing, text.find ("<SYLVARET", abStart)) + closing.size();
        const auto abEnd = text.rfind ("</AB>");
        const auto ab = text.substr (abStart, abEnd + 5 - abStart);
        text = text.substr (0, slotBStart) + slotB.substr (0, slotB.size() - closing.size()) + ab + closing + text.substr (abEnd);
    }

    return text;
}
