// arm7run: runs ARM7 instruction sequences (ARM or Thumb state) described
// in a JSON file on the interpreter and prints the final state of each as
// JSON.
//
//   arm7run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage,
// an unreadable file or results that could not be written.
#include <cstdint>

#include "sound/arm7/arm7_memory.h"
#include "tools/arm7run/run_case.h"
#include "tools/case_file/case_file.h"

namespace {

using arm7run::MapKind;

// Apart from sh4run's: the ARM7's registers banked by mode, a choice of
// memory map per case, and runs that count cycles.
struct Arm7Cases {
  static constexpr const char* kTool = "arm7run";
  using RunCase = arm7run::RunCase;
  using Runner = arm7run::Runner;

  template <class State, class Field>
  static void Fields(State& s, Field field) {
    field("R", s.R); field("R_fiq", s.R_fiq); field("R_svc", s.R_svc); field("R_abt", s.R_abt);
    field("R_irq", s.R_irq); field("R_und", s.R_und); field("SPSR", s.SPSR); field("CPSR", s.CPSR);
  }

  static void CheckRegisters(const arm7run::RegisterState& state, const case_file::Where& where) {
    if (!arm7run::IsValidMode(state.CPSR & 0x1F))
      where.Fail("initial.CPSR", "mode bits 0-4 must name a mode (0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F)");
  }

  // "map": "sparse" (the default) or "sound".
  static void ReadOptions(const case_file::json& object, const case_file::Where& where, RunCase& run) {
    const auto it = object.find("map");
    if (it == object.end()) return;
    if (it->is_string() && *it == "sound") {
      run.map = MapKind::kSound;
    } else if (it->is_string() && *it == "sparse") {
      run.map = MapKind::kSparse;
    } else {
      where.Fail("map", "must be \"sound\" or \"sparse\"");
    }
  }

  static void CheckBlock(const RunCase& run, const arm7run::MemoryBlock& block, const std::string& field,
                         const case_file::Where& where) {
    if (run.map == MapKind::kSound && uint64_t{block.address} + block.bytes.size() > kArm7SoundRamSize)
      where.Fail(field, "with \"map\": \"sound\" the bytes must lie in sound RAM (below 0x00200000)");
  }

  static void WriteOutcome(nlohmann::ordered_json& object, const arm7run::RunResult& result) {
    object["cycles"] = result.cycles;
  }
};

}  // namespace

int main(int argc, char** argv) { return case_file::RunCaseFile<Arm7Cases>(argc, argv); }
