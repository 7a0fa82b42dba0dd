// The built-in keyboard controller: keys of the focused main window become
// a controller condition.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "machine/maple/controller_device.h"

namespace {

// Feeds the built-in keyboard controller a chosen focus state and set of held keys, then checks
// the eight condition bytes a poll gives back. The fixture points g_KeyboardView at Focus and
// KeyDown, which read g_focus and g_down at the moment of the call, so a test only changes those
// two variables and calls Poll again. Opening and closing are checked apart from this, through the
// bOpen flag.
std::set<ControllerKey> g_down;
bool g_focus = false;

bool Focus() { return g_focus; }
bool KeyDown(ControllerKey key) { return g_down.count(key) != 0; }

// Returns the condition as raw bytes, so the tests pin the position of each field as well as its
// value.
std::vector<uint8_t> Poll() {
  ControllerCondition condition;
  EXPECT_EQ(g_KeyboardController.Poll(&condition), 0);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&condition);
  return std::vector<uint8_t>(bytes, bytes + sizeof condition);
}

class KeyboardControllerTest : public ::testing::Test {
 protected:
  // g_down and g_focus outlive a test, so both are set again here; otherwise keys held by one test
  // would leak into the next.
  void SetUp() override {
    g_down.clear();
    g_focus = true;
    g_KeyboardView = {.HasFocus = Focus, .IsKeyDown = KeyDown};
  }
  void TearDown() override { g_KeyboardView = StandInKeyboardView(); }
};

TEST_F(KeyboardControllerTest, KeysPressButtonsSticksAndTriggers) {
  using K = ControllerKey;
  struct Case {
    std::set<K> keys;
    std::vector<uint8_t> condition;
  };
  // Buttons are active low: D, S, A and Enter clear the low four bits of byte 0, 0xFF to 0xF0.
  // Bytes 2 and 3 rest at 0 and go to 0xFF when pressed; the last four bytes rest at 0x80.
  const Case cases[] = {
      {{}, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80}},
      {{K::kD, K::kS, K::kA, K::kEnter}, {0xF0, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {{K::kUpArrow, K::kDownArrow, K::kLeftArrow, K::kRightArrow}, {0x0F, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {{K::kC}, {0xFF, 0xFE, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {{K::kX, K::kZ}, {0xFF, 0xF9, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {{K::kW}, {0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x80, 0x80, 0x80}},
      {{K::kE}, {0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0x80, 0x80}},
      {{K::kI, K::kL}, {0xFF, 0xFF, 0, 0, 0xFF, 0x00, 0x80, 0x80}},
      {{K::kK, K::kJ}, {0xFF, 0xFF, 0, 0, 0x00, 0xFF, 0x80, 0x80}},
      // Both keys of an axis: K wins over I, J over L.
      {{K::kI, K::kK, K::kJ, K::kL}, {0xFF, 0xFF, 0, 0, 0x00, 0xFF, 0x80, 0x80}},
  };
  for (const Case& c : cases) {
    g_down = c.keys;
    EXPECT_EQ(Poll(), c.condition) << "with " << c.keys.size() << " keys";
  }
}

TEST_F(KeyboardControllerTest, WithoutFocusNothingIsPressed) {
  g_down = {ControllerKey::kA, ControllerKey::kW, ControllerKey::kK};
  g_focus = false;
  EXPECT_EQ(Poll(), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0x80}));
  g_KeyboardView = StandInKeyboardView();
  g_focus = true;
  EXPECT_EQ(Poll(), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0x80}));
}

TEST_F(KeyboardControllerTest, OpeningClosesFirstAndMarksItOpen) {
  EXPECT_EQ(OpenKeyboardController(), 0);
  EXPECT_EQ(g_KeyboardController.bOpen, 1);
  EXPECT_EQ(OpenKeyboardController(), 0);
  EXPECT_EQ(g_KeyboardController.bOpen, 1);
  g_KeyboardController.Close();
  EXPECT_EQ(g_KeyboardController.bOpen, 0);
}

}  // namespace
