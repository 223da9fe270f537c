#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // Sounds never need a device in tests.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
