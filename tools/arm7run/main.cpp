// arm7run: runs ARM7 instruction sequences (ARM or Thumb state) described
// in a JSON file on the interpreter and prints the final state of each as
// JSON.
//
//   arm7run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage
// or an unreadable file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/arm7run/case_json.h"
#include "tools/arm7run/run_case.h"

namespace {

bool ReadAll(const std::string& path, std::string& text) {
  std::ostringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    buffer << file.rdbuf();
  }
  text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: arm7run CASES.json   (\"-\" reads standard input)\n");
    return 2;
  }
  const std::string path = argv[1];
  std::string text;
  if (!ReadAll(path, text)) {
    std::fprintf(stderr, "arm7run: cannot read %s\n", path.c_str());
    return 2;
  }
  std::vector<arm7run::RunCase> cases;
  try {
    cases = arm7run::ParseCases(text);
  } catch (const arm7run::InputError& error) {
    std::fprintf(stderr, "arm7run: %s: %s\n", path.c_str(), error.what());
    return 1;
  }
  arm7run::Runner runner;
  std::vector<arm7run::RunResult> results;
  for (const arm7run::RunCase& run : cases) results.push_back(runner.Run(run));
  std::fputs(arm7run::FormatResults(cases, results).c_str(), stdout);
  return 0;
}
