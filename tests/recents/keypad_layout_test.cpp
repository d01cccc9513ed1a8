#include "app/recents/keypad_layout.h"

#include <gtest/gtest.h>

using tarn::recents::KeypadLayout;

TEST(KeypadLayout, TheRecentsGoBesideTheKeypadFrom680Wide) {
  EXPECT_FALSE(KeypadLayout::splits(679.5));
  EXPECT_TRUE(KeypadLayout::splits(680));
  EXPECT_TRUE(KeypadLayout::splits(1200));
}
