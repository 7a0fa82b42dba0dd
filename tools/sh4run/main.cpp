// sh4run: runs SH-4 instruction sequences described in a JSON file on the
// interpreter and prints the final state of each as JSON.
//
//   sh4run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage,
// an unreadable file or results that could not be written.
#include "tools/case_file/case_file.h"
#include "tools/sh4run/run_case.h"

namespace {

// Apart from arm7run's: the SH-4's own registers; its cases have no options
// and its runs end with a status.
struct Sh4Cases : case_file::NoExtras {
  static constexpr const char* kTool = "sh4run";
  using RunCase = sh4run::RunCase;
  using Runner = sh4run::Runner;

  template <class State, class Field>
  static void Fields(State& s, Field field) {
    field("R", s.R); field("R_BANK", s.R_BANK); field("FR", s.FR); field("XF", s.XF);
    field("PC", s.PC); field("GBR", s.GBR); field("SR", s.SR); field("SSR", s.SSR);
    field("SPC", s.SPC); field("SGR", s.SGR); field("VBR", s.VBR); field("PR", s.PR);
    field("DBR", s.DBR); field("MACL", s.MACL); field("MACH", s.MACH); field("FPUL", s.FPUL);
    field("FPSCR", s.FPSCR);
  }

  // The status that stopped the run (0 when it ran every step).
  static void WriteOutcome(nlohmann::ordered_json& object, const sh4run::RunResult& result) {
    object["status"] = result.status;
  }
};

}  // namespace

int main(int argc, char** argv) { return case_file::RunCaseFile<Sh4Cases>(argc, argv); }
