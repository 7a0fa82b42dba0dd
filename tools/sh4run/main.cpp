// sh4run: runs SH-4 instruction sequences described in a JSON file on the
// interpreter and prints the final state of each as JSON.
//
//   sh4run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage
// or an unreadable file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/sh4run/case_json.h"
#include "tools/sh4run/run_case.h"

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
    std::fprintf(stderr, "usage: sh4run CASES.json   (\"-\" reads standard input)\n");
    return 2;
  }
  const std::string path = argv[1];
  std::string text;
  if (!ReadAll(path, text)) {
    std::fprintf(stderr, "sh4run: cannot read %s\n", path.c_str());
    return 2;
  }
  std::vector<sh4run::RunCase> cases;
  try {
    cases = sh4run::ParseCases(text);
  } catch (const sh4run::InputError& error) {
    std::fprintf(stderr, "sh4run: %s: %s\n", path.c_str(), error.what());
    return 1;
  }
  sh4run::Runner runner;
  std::vector<sh4run::RunResult> results;
  for (const sh4run::RunCase& run : cases) results.push_back(runner.Run(run));
  std::fputs(sh4run::FormatResults(cases, results).c_str(), stdout);
  // Results cut short by a full disk must not pass for a run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "sh4run: cannot write the results: %s\n", std::strerror(errno));
    return 2;
  }
  return 0;
}
