// The mapping of GLFW's key, button and wheel codes to navigation actions (no window is
// needed; the input module lives with the GL side of the program).
#include "app/input.h"

#include <gtest/gtest.h>

#include <cmath>

// The sampled digits pin the weight row: the key's digit minus 5, so 1 gives -4 and 9 gives +4,
// while 0 stands for ten and gives +5. The keypad's 1 has its own code and must stay unmapped, and
// GLFW_KEY_UNKNOWN is -1, so the mapping has to accept a negative code.
TEST(input, key_mapping) {
  struct {
    int key, action;
  } cases[] = {
      {GLFW_KEY_Q, INTERACT_QUIT},
      {GLFW_KEY_ESCAPE, INTERACT_QUIT},
      {GLFW_KEY_E, INTERACT_TOGGLE_GLITCHES},
      {GLFW_KEY_S, INTERACT_SAVE},
      {GLFW_KEY_PAGE_UP, INTERACT_ZOOM_IN},
      {GLFW_KEY_PAGE_DOWN, INTERACT_ZOOM_OUT},
      {GLFW_KEY_LEFT, INTERACT_MOVE_LEFT},
      {GLFW_KEY_RIGHT, INTERACT_MOVE_RIGHT},
      {GLFW_KEY_UP, INTERACT_MOVE_UP},
      {GLFW_KEY_DOWN, INTERACT_MOVE_DOWN},
      {GLFW_KEY_BACKSPACE, INTERACT_BACK},
      {GLFW_KEY_HOME, INTERACT_HOME},
      {GLFW_KEY_H, INTERACT_HELP},
      {GLFW_KEY_C, INTERACT_COPY},
      {GLFW_KEY_F11, INTERACT_FULLSCREEN},
      {GLFW_KEY_N, INTERACT_NEWTON},
      {GLFW_KEY_J, INTERACT_DIVE},
      {GLFW_KEY_1, INTERACT_WEIGHT_MINUS_4},
      {GLFW_KEY_5, INTERACT_WEIGHT_0},
      {GLFW_KEY_9, INTERACT_WEIGHT_PLUS_4},
      {GLFW_KEY_0, INTERACT_WEIGHT_PLUS_5},
      {GLFW_KEY_A, INTERACT_NONE},
      {GLFW_KEY_F1, INTERACT_NONE},
      {GLFW_KEY_KP_1, INTERACT_NONE},
      {GLFW_KEY_LEFT_SHIFT, INTERACT_NONE},
      {GLFW_KEY_UNKNOWN, INTERACT_NONE},
  };
  // All rows share this one assertion, so the key code is streamed to tell which row failed.
  for (const auto &c : cases) EXPECT_EQ(input_key_action(c.key), c.action) << c.key;
}

TEST(input, button_and_scroll_mapping) {
  EXPECT_EQ(input_button_action(GLFW_MOUSE_BUTTON_LEFT), INTERACT_ZOOM_IN_AT);
  EXPECT_EQ(input_button_action(GLFW_MOUSE_BUTTON_RIGHT), INTERACT_ZOOM_OUT_AT);
  EXPECT_EQ(input_button_action(GLFW_MOUSE_BUTTON_MIDDLE), INTERACT_CENTER_AT);
  // GLFW counts buttons from 0: this is code 3, the first after the middle button, and
  // GLFW_MOUSE_BUTTON_8 is 7, the last.
  EXPECT_EQ(input_button_action(GLFW_MOUSE_BUTTON_4), INTERACT_NONE);
  EXPECT_EQ(input_button_action(GLFW_MOUSE_BUTTON_8), INTERACT_NONE);
  EXPECT_EQ(input_scroll_action(1.0), INTERACT_ZOOM_IN_AT);
  // A fractional offset must count as well; truncated to an integer, 0.25 would become 0 and do
  // nothing.
  EXPECT_EQ(input_scroll_action(0.25), INTERACT_ZOOM_IN_AT);
  EXPECT_EQ(input_scroll_action(-1.0), INTERACT_ZOOM_OUT_AT);
  // Only the sign selects the action: -3.0 gives the same one as -1.0.
  EXPECT_EQ(input_scroll_action(-3.0), INTERACT_ZOOM_OUT_AT);
  EXPECT_EQ(input_scroll_action(0.0), INTERACT_NONE);
  // NaN is neither above nor below zero, so treating everything not positive as a zoom out would
  // fail here.
  EXPECT_EQ(input_scroll_action(std::nan("")), INTERACT_NONE);
}
