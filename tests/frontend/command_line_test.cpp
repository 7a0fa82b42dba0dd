/*
 * Checks how separate program arguments become one command line and how that line is read back.
 * Join calls JoinCommandLine on a pre-filled buffer, and the tests compare the text, feed it to
 * GetCommandLineOption, or shrink the room until joining is refused.
 */
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/command_option.h"

namespace {

std::string Join(std::vector<const char*> arguments, size_t size = 2048, bool* fits = nullptr) {
  // Element 0 stands for the program's own name, which the joined text must leave out: with no
  // other arguments the result is "".
  arguments.insert(arguments.begin(), "velorund");
  // Filled with 'x' so that an empty result proves a terminator was written, on refusal too.
  std::vector<char> out(size, 'x');
  const bool ok = JoinCommandLine(static_cast<int>(arguments.size()), arguments.data(), out.data(),
                                  out.size());
  if (fits != nullptr) *fits = ok;
  return std::string(out.data());
}

TEST(CommandLineTest, JoinsArgumentsQuotingBlanksWhereTheParserReadsThem) {
  struct Case {
    std::vector<const char*> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{"-file:game.iso"}, "-file:game.iso"},
      {{"-file", "game.iso", "-ip_bin:1"}, "-file game.iso -ip_bin:1"},
      {{"-file", "/discs/my game.iso"}, "-file \"/discs/my game.iso\""},
      {{"-file:/discs/my game.iso"}, "-file:\"/discs/my game.iso\""},
      {{"-drive:d", "two words"}, "-drive:d \"two words\""},
      {{"-file", ""}, "-file \"\""},
      // Quotes that a launcher passed on, not split as a shell would.
      {{"-file:\"/discs/my game.iso\""}, "-file:\"/discs/my game.iso\""},
      {{"-file", "\"/discs/my game.iso\""}, "-file \"/discs/my game.iso\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Join(c.arguments), c.expected);
}

// What the parser reads back is the path, whoever took the quotes off.
TEST(CommandLineTest, TheParserReadsBackAPathWithBlanksInEveryForm) {
  const std::vector<std::vector<const char*>> forms = {
      {"-file:my prog.bin"},
      {"-file", "my prog.bin"},
      {"-file:\"my prog.bin\""},
      {"-file", "\"my prog.bin\""},
  };
  for (const auto& form : forms) {
    const std::string line = Join(form);
    char value[64];
    // 11 is the length of my prog.bin without quotes, so all four forms must yield the bare path.
    EXPECT_EQ(GetCommandLineOption(line.c_str(), "file", value, sizeof value, nullptr), 11) << line;
    EXPECT_STREQ(value, "my prog.bin") << line;
  }
}

TEST(CommandLineTest, RefusesATextThatDoesNotFit) {
  // 2047 characters and the terminator fill the 2048 bytes exactly; one more character must be
  // refused.
  const std::string fitting(2047, 'a');
  const std::string tooLong(2048, 'a');
  bool fits = false;
  EXPECT_EQ(Join({fitting.c_str()}, 2048, &fits), fitting);
  EXPECT_TRUE(fits);
  EXPECT_EQ(Join({tooLong.c_str()}, 2048, &fits), "");
  EXPECT_FALSE(fits);
  EXPECT_EQ(Join({"-file", "a b"}, 8, &fits), "");  // the quotes count too
  EXPECT_FALSE(fits);
}

}  // namespace
