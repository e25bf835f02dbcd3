#pragma once

#include <array>

// The help page over the display: one short explanation per row, each with the dot of the
// page it belongs to. Its CLOSE button is a member of the main view; this file sets it up and
// paints the page.
namespace ui
{
struct HelpRow
{
    int kind; // the accent of the page the row explains, -1 for none
    const char* text;
};

extern const std::array<HelpRow, 11> helpRows;
} // namespace ui
