#include "editor/NodePanel.h"

#include "processor/SylvaretProcessor.h"

namespace ui
{
NodePanel::NodePanel (SylvaretProcessor& p, Look& l)
    : processor (p)
    , look (l)
{
    setSize (820, 138);
}

NodePanel::~NodePanel() = default;

void NodePanel::setBand (int newBand)
{
    band = newBand;
    refreshTypeDependent();
    repaint();
}

void NodePanel::refreshTypeDependent()
{
}
} // namespace ui
