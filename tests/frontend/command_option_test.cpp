#include "frontend/command_option.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Parsed {
  int result;
  std::string value;
  int found;
};

Parsed Parse(const char* line, const char* name, size_t size = kOptionValueSize) {
  std::string buffer(size + 1, 'x');
  uint8_t found = 7;
  const int result = GetCommandLineOption(line, name, buffer.data(), size, &found);
  return {result, buffer.c_str(), found};
}

TEST(CommandOptionTest, ReadsBothFormsQuotesAndValuesWithSeparators) {
  struct Case {
    const char* line;
    const char* name;
    Parsed expected;
  };
  const Case cases[] = {
      {"-file:game.iso", "file", {8, "game.iso", 1}},
      {"-file game.iso", "file", {8, "game.iso", 1}},
      {"-file:\"my game.iso\" -ip_bin:1", "file", {11, "my game.iso", 1}},
      {"-file \"my game.iso\"", "file", {11, "my game.iso", 1}},
      {"-file:\"unterminated value", "file", {18, "unterminated value", 1}},
      {"-ip_bin:1 -file:c:/games/a-b.bin", "file", {16, "c:/games/a-b.bin", 1}},
      {"-file:x.iso -ip_bin:1", "ip_bin", {1, "1", 1}},
      {"-file:x.iso -ip_bin", "ip_bin", {0, "", 1}},        // found, empty value
      {"-ip_bin -file:x.iso", "ip_bin", {11, "-file:x.iso", 1}},  // the next word is the value
      {"-drive:e", "drive", {1, "e", 1}},
      {"-File:game.iso", "file", {0, "", 0}},              // names are case-sensitive
      {"-files:game.iso", "file", {0, "", 0}},
      {"-fil:game.iso", "file", {0, "", 0}},
      {"-\"fi:le\":x", "fi:le", {1, "x", 1}},              // a quoted ':' belongs to the name
      {"--file:x", "file", {1, "x", 1}},                   // an empty name is skipped
      {"-unknown:1 -other -file:z", "file", {1, "z", 1}},
      // An option starts only at the start or after a blank outside quotes.
      {"-unknown-file:z", "file", {0, "", 0}},
      {"-dump 0x8C018000:48:out-file -file prog.bin", "file", {8, "prog.bin", 1}},
      {"-dump 0x8C018000:48:out-file", "file", {0, "", 0}},
      {"-dump:\"a -file b\" -file p.bin", "file", {5, "p.bin", 1}},
      {"-dump \"x -file:y\" -ip_bin:1", "file", {0, "", 0}},
      {"-dump \"x -file:y\" -ip_bin:1", "ip_bin", {1, "1", 1}},
      {"-file:\"a -b c.iso\" -ip_bin 1", "file", {10, "a -b c.iso", 1}},
      {"-file:\"a -b c.iso\" -ip_bin 1", "ip_bin", {1, "1", 1}},
      {"-file c:/x-y:z.bin", "file", {12, "c:/x-y:z.bin", 1}},
      {"\t-file:t", "file", {1, "t", 1}},
      {"plain words only", "file", {0, "", 0}},
      {"", "file", {0, "", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed parsed = Parse(c.line, c.name);
    EXPECT_EQ(parsed.result, c.expected.result);
    EXPECT_EQ(parsed.value, c.expected.value);
    EXPECT_EQ(parsed.found, c.expected.found);
  }
}

TEST(CommandOptionTest, RefusesAValueTooLongForItsBuffer) {
  const std::string fits = "-file:" + std::string(kOptionValueSize - 1, 'a');
  const std::string tooLong = "-file:" + std::string(kOptionValueSize, 'a');
  EXPECT_EQ(Parse(fits.c_str(), "file").result, static_cast<int>(kOptionValueSize - 1));
  const Parsed refused = Parse(tooLong.c_str(), "file");
  EXPECT_EQ(refused.result, kOptionTooLong);
  EXPECT_EQ(refused.value, "");
  EXPECT_EQ(refused.found, 1);
  // Without a buffer there is nothing to overflow: the length comes back.
  EXPECT_EQ(GetCommandLineOption(tooLong.c_str(), "file", nullptr, 0, nullptr),
            static_cast<int>(kOptionValueSize));
}

// A quote without its pair would run its value to the end of the line and
// hide every option after it: the line is refused, naming the option.
TEST(CommandOptionTest, AnUnpairedQuoteNamesTheOptionItSpoils) {
  struct Case {
    const char* line;
    const char* text;  // empty: every quote has its pair
  };
  const char* const kLine = "the command line has a double quote without its pair";
  const Case cases[] = {
      {"", ""},
      {"-file:\"my game.iso\" -ip_bin 1", ""},
      {"-file \"my game.iso\" -dump \"a -file b\"", ""},
      {"-\"fi:le\":x", ""},
      {"-dump:0x8C010000:4:a\"b\"c -file p.bin", ""},  // a pair inside a word
      {"-file:\"my game.iso", "-file has a double quote without its pair"},
      {"-file \"my game.iso -ip_bin 1", "-file has a double quote without its pair"},
      {"-file\t\"x", "-file has a double quote without its pair"},
      {"-ip_bin:1 -file:\"a\" -dump 0x8C010000:4:a\"b -file p.bin", "-dump has a double quote without its pair"},
      {"-file:x.bin -ip_bin:\"1", "-ip_bin has a double quote without its pair"},
      {"--drive:\"d", "-drive has a double quote without its pair"},
      {"-fi\"le:x", "-file:x has a double quote without its pair"},  // as the parser reads the name
      // The last quote that opens is the one without a pair.
      {"-file:\"a b\" -drive:\"d", "-drive has a double quote without its pair"},
      // A word that is no option and no option's value.
      {"-file x.bin \"stray", kLine},
      {"\"", kLine},
      {"word\"", kLine},
  };
  for (const Case& c : cases) EXPECT_EQ(UnpairedQuoteText(c.line), c.text) << c.line;
}

TEST(CommandOptionTest, ANullCommandLineTouchesNothing) {
  char value[4] = "abc";
  uint8_t found = 7;
  EXPECT_EQ(GetCommandLineOption(nullptr, "file", value, sizeof value, &found), 0);
  EXPECT_STREQ(value, "abc");
  EXPECT_EQ(found, 7);
}

}  // namespace
