// Test programs of the display that load ROVUD.DLL: each process keeps a data-exchange store
// of its own, chosen before the library is loaded.
#include <gtest/gtest.h>

#include "RovudTestSupport.h"

int main(int argc, char** argv)
{
    rovud_test::UseFreshStore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
