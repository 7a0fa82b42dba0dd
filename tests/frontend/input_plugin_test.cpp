#include "frontend/input_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/message_box.h"
#include "machine/maple/maple.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_shown;

// Joins caption, text and icon with bars, so that one comparison covers all three, as in
// "ERROR|text|error".
void RecordBox(const char* text, const char* caption, host::MessageIcon icon) {
  g_shown.push_back(std::string(caption) + "|" + text +
                    (icon == host::MessageIcon::kError ? "|error" : "|other"));
}

std::string PluginPath(const char* variant) {
  return std::string(VELORUND_BINARY_DIR) + "/test_plugins/" + variant + "/velorund_input.so";
}

class InputPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown.clear();
    previous_ = host::SetMessageBoxSink(RecordBox);
  }
  void TearDown() override {
    // Unloads here as well, since a test stopped by a failed ASSERT never reaches its own call.
    FreeInputPlugin();
    host::SetMessageBoxSink(previous_);
  }
  host::MessageBoxSink previous_ = nullptr;
};

TEST_F(InputPluginTest, EachFailureShowsItsOwnText) {
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {PluginPath("missing"),
       "Velorund couldn't load " + PluginPath("missing") + ": cannot open shared object file: No such file or directory"},
      {PluginPath("no_export"), "Velorund couldn't find GetInputInterface in velorund_input.so"},
      {PluginPath("null_table"), "GetInputInterface in velorund_input.so failed"},
  };
  for (const Case& c : cases) {
    g_shown.clear();
    EXPECT_EQ(LoadInputPluginFrom(c.path.c_str()), 1) << c.path;
    ASSERT_EQ(g_shown.size(), 1u) << c.path;
    EXPECT_EQ(g_shown[0], std::string("ERROR|") + c.text + "|error");
    FreeInputPlugin();
  }
}

TEST_F(InputPluginTest, BindsTheTableEntriesAndUnloads) {
  TempWorkingDir dir;  // the test plug-in logs its calls here
  ASSERT_EQ(LoadInputPluginFrom(PluginPath("good").c_str()), 0);
  EXPECT_TRUE(g_shown.empty());
  ASSERT_NE(g_pfnInitInput, nullptr);
  int window = 0;
  EXPECT_EQ(g_pfnInitInput(&window), 0);
  EXPECT_EQ(g_pfnConfigureInput(&window), 0);
  g_pfnShutdownInput();
  g_InputLinks.UpdateInput();
  // Zeroed first, so the 0x80 checked below must come from the call. Neither this call nor
  // UpdateInput adds a line to the log compared afterwards.
  ControllerCondition condition{};
  g_InputLinks.GetInputState(0, &condition);
  EXPECT_EQ(condition.uStickX, 0x80);
  const auto log = ReadFileBytes("plugin_calls.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()),
            "InitInput window\nConfigureInput owner\nShutdownInput\n");

  EXPECT_NE(FreeInputPlugin(), 0);
  EXPECT_EQ(g_hInputPlugin, nullptr);
  // The bus no longer calls into the unloaded library.
  EXPECT_EQ(g_InputLinks.UpdateInput, StandInInputLinks().UpdateInput);
  EXPECT_EQ(g_InputLinks.GetInputState, StandInInputLinks().GetInputState);
  // With nothing loaded any more, a second free returns 0.
  EXPECT_EQ(FreeInputPlugin(), 0);
}

}  // namespace
