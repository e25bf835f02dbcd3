#include "tests/helpers/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The real-time tests are only as good as the counter: it must see JUCE's direct malloc and
// free as well as new and delete, or an allocating audio path would pass unnoticed.
TEST (AllocationCounter, SeesNewDeleteAndDirectMalloc)
{
    {
        testing_helpers::ScopedAllocationCounter counter;
        // volatile, or the compiler may drop the pair altogether
        int* volatile p = new int (3);
        delete p;
        EXPECT_EQ (counter.getCount(), 2u);
    }
    {
        testing_helpers::ScopedAllocationCounter counter;
        juce::HeapBlock<float> block (64);
        float* volatile data = block.get();
        data[0] = 1.0f;
        block.free();
        EXPECT_EQ (counter.getCount(), 2u);
    }
}
