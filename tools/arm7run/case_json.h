// arm7run's part of the case file (tools/case_file): its register set, read
// and written in the order of the input format, and the "map" a case runs on.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tools/arm7run/run_case.h"
#include "tools/case_file/case_file.h"

namespace arm7run {

// Apart from sh4run's: the ARM7 has banked registers per mode, a choice of
// memory map and counts cycles where the SH-4 reports a status.
struct Arm7Cases {
  static constexpr const char* kTool = "arm7run";
  using RegisterState = arm7run::RegisterState;
  using RunCase = arm7run::RunCase;
  using RunResult = arm7run::RunResult;
  using Runner = arm7run::Runner;

  static RegisterState ReadRegisters(const nlohmann::json& object, const case_file::Where& where);
  // "map": "sparse" (the default) or "sound".
  static void ReadOptions(const nlohmann::json& object, const case_file::Where& where, RunCase& run);
  // With the sound map, blocks must lie in sound RAM.
  static void CheckBlock(const RunCase& run, const MemoryBlock& block, const std::string& field,
                         const case_file::Where& where);
  static nlohmann::ordered_json RegistersJson(const RegisterState& state);
  static void WriteOutcome(nlohmann::ordered_json& object, const RunResult& result) {
    object["cycles"] = result.cycles;
  }
};

}  // namespace arm7run
