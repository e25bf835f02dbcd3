/*
 * Cuts a path down to what a narrow range of columns needs. reset() flattens the path into a list
 * of elements with their x ranges and groups them into blocks; keepWithin() then walks that list
 * in order, copying what reaches the range and replacing each run on one side with a straight line
 * to the run's end point. StripPath does the reset lazily, on the first strip asked for after a
 * rebuild, so later strips of the same path reuse the list.
 */
#include "editor/PathColumn.h"

#include <algorithm>
#include <limits>

namespace ui
{
namespace
{
    using ElementType = juce::Path::Iterator::PathElementType;

    bool isSegment (ElementType type)
    {
        return type == ElementType::lineTo || type == ElementType::quadraticTo || type == ElementType::cubicTo;
    }
} // namespace

ColumnCutter::ColumnCutter (const juce::Path& path)
{
    reset (path);
}

void ColumnCutter::reset (const juce::Path& path)
{
    nonZeroWinding = path.isUsingNonZeroWinding();
    elements.clear();
    blocks.clear();

    juce::Path::Iterator it (path);
    float currentX = 0.0f;

    while (it.next())
    {
        // Sub-path starts and closes keep the zero range given here; it is never read, as both
        // passes test the element type first.
        Element e{it.elementType, it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, 0.0f, 0.0f};

        switch (e.type)
        {
            case ElementType::startNewSubPath:
                currentX = e.x1;
                break;
            case ElementType::lineTo:
                e.minX = std::min (currentX, e.x1);
                e.maxX = std::max (currentX, e.x1);
                currentX = e.x1;
                break;
            // Control points count towards the range because a curve stays within the hull of its
            // points. The range may be too wide but not too narrow: from x 10 through control
            // point 50 to 20 it is 10..50, though the curve turns back near 33.
            case ElementType::quadraticTo:
                e.minX = std::min ({currentX, e.x1, e.x2});
                e.maxX = std::max ({currentX, e.x1, e.x2});
                currentX = e.x2;
                break;
            case ElementType::cubicTo:
                e.minX = std::min ({currentX, e.x1, e.x2, e.x3});
                e.maxX = std::max ({currentX, e.x1, e.x2, e.x3});
                currentX = e.x3;
                break;
            case ElementType::closePath:
                break;
        }

        elements.push_back (e);
    }

    for (size_t first = 0; first < elements.size(); first += blockSize)
    {
        // The inverted limits let the first segment set both ends. A block holding only starts and
        // closes keeps them, but is not plain, so its range is not consulted.
        Block block{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), true};

        for (size_t i = first; i < std::min (elements.size(), first + blockSize); ++i)
        {
            const auto& e = elements[i];

            if (!isSegment (e.type))
            {
                block.plain = false;
                continue;
            }

            block.minX = std::min (block.minX, e.minX);
            block.maxX = std::max (block.maxX, e.maxX);
        }

        blocks.push_back (block);
    }
}

juce::Path ColumnCutter::keepWithin (float left, float right, float margin) const
{
    const auto outerLeft = left - margin;
    const auto outerRight = right + margin;

    // -1 is wholly left, 1 wholly right, 0 touching the widened range. For columns 100..140 and
    // margin 2, a range of 90..97 gives -1, 90..98 gives 0 and 143..150 gives 1.
    const auto sideOf = [outerLeft, outerRight] (float minX, float maxX)
    { return maxX < outerLeft ? -1 : (minX > outerRight ? 1 : 0); };

    // Room for every element of the blocks that may be kept, as lines, taken at once.
    size_t mayKeep = 0;

    for (const auto& block : blocks)
        if (!block.plain || sideOf (block.minX, block.maxX) == 0)
            mayKeep += blockSize;

    juce::Path kept;
    kept.setUsingNonZeroWinding (nonZeroWinding);
    kept.preallocateSpace ((int)(3 * mayKeep) + 16);

    // The side the run being skipped lies on (0: none), and where it ends.
    auto runSide = 0;
    float runEndX = 0.0f, runEndY = 0.0f;

    // Brings the kept path to the point where the skipped run ended, so whatever is appended next
    // starts from its original position.
    const auto closeRun = [&]
    {
        if (runSide != 0)
            kept.lineTo (runEndX, runEndY);

        runSide = 0;
    };

    // Extends the current run without drawing anything. The last element must be a segment, since
    // its end point is read by type.
    const auto skip = [&] (int side, const Element& last)
    {
        if (runSide != side)
            closeRun();

        runSide = side;
        runEndX = last.type == ElementType::lineTo ? last.x1 : (last.type == ElementType::quadraticTo ? last.x2 : last.x3);
        runEndY = last.type == ElementType::lineTo ? last.y1 : (last.type == ElementType::quadraticTo ? last.y2 : last.y3);
    };

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto first = b * blockSize;
        const auto end = std::min (elements.size(), first + blockSize);
        const auto& block = blocks[b];

        if (block.plain)
        {
            if (const auto side = sideOf (block.minX, block.maxX); side != 0)
            {
                // A plain block holds segments only, so its last element gives the run's end.
                skip (side, elements[end - 1]);
                continue;
            }
        }

        for (auto i = first; i < end; ++i)
        {
            const auto& e = elements[i];

            switch (e.type)
            {
                case ElementType::startNewSubPath:
                    closeRun();
                    kept.startNewSubPath (e.x1, e.y1);
                    break;

                case ElementType::closePath:
                    // The run is ended first, so that the closing edge leaves from the sub-path's
                    // true last point.
                    closeRun();
                    kept.closeSubPath();
                    break;

                case ElementType::lineTo:
                case ElementType::quadraticTo:
                case ElementType::cubicTo:
                    if (const auto side = sideOf (e.minX, e.maxX); side != 0)
                    {
                        skip (side, e);
                    }
                    else
                    {
                        closeRun();

                        if (e.type == ElementType::lineTo)
                            kept.lineTo (e.x1, e.y1);
                        else if (e.type == ElementType::quadraticTo)
                            kept.quadraticTo (e.x1, e.y1, e.x2, e.y2);
                        else
                            kept.cubicTo (e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
                    }
                    break;
            }
        }
    }

    // A path may end while still in a run, whose line would otherwise be lost.
    closeRun();
    return kept;
}

juce::Path StripPath::within (const std::optional<juce::Rectangle<int>>& strip)
{
    if (!strip.has_value())
        return path;

    // Changes made through the reference from rebuild() must be finished before this call: the
    // cutter works from its own copy of the elements until the next rebuild().
    if (!cutReady)
    {
        cutter.reset (path);
        cutReady = true;
    }

    return cutter.keepWithin ((float)strip->getX(), (float)strip->getRight());
}
} // namespace ui
