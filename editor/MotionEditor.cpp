#include "editor/MotionEditor.h"

#include "processor/SylvaretProcessor.h"

namespace ui
{
MotionLanes::MotionLanes (SylvaretProcessor& p)
    : processor (p)
{
}

MotionLanes::~MotionLanes() = default;

MotionPanel::MotionPanel (SylvaretProcessor& p, Look& l)
    : processor (p)
    , look (l)
{
    setSize (820, 138);
}

MotionPanel::~MotionPanel() = default;

void MotionPanel::setBand (int newBand)
{
    band = newBand;
    repaint();
}
} // namespace ui
