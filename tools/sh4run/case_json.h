// sh4run's part of the case file (tools/case_file): its register set, read
// and written in the order of the input format.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tools/case_file/case_file.h"
#include "tools/sh4run/run_case.h"

namespace sh4run {

// Apart from arm7run's: the SH-4 has its own registers and cases no options.
struct Sh4Cases {
  static constexpr const char* kTool = "sh4run";
  using RegisterState = sh4run::RegisterState;
  using RunCase = sh4run::RunCase;
  using RunResult = sh4run::RunResult;
  using Runner = sh4run::Runner;

  static RegisterState ReadRegisters(const nlohmann::json& object, const case_file::Where& where);
  static void ReadOptions(const nlohmann::json&, const case_file::Where&, RunCase&) {}
  static void CheckBlock(const RunCase&, const MemoryBlock&, const std::string&, const case_file::Where&) {}
  static nlohmann::ordered_json RegistersJson(const RegisterState& state);
  // The status that stopped the run (0 when it ran every step).
  static void WriteOutcome(nlohmann::ordered_json& object, const RunResult& result) {
    object["status"] = result.status;
  }
};

}  // namespace sh4run
