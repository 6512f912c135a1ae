#include "view/view.h"
#include <gtest/gtest.h>
TEST(view, placeholder) { EXPECT_EQ(ceil_power_of_two(1000), 1024); }
