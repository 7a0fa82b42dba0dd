/*
 * Converts the ARM7's own parts of a case between JSON and the run structures, and rejects
 * register sets or memory blocks the runner could not use. Problems leave through where.Fail,
 * which throws, so whatever a reader hands back has passed its checks. The map must be read before
 * the blocks are checked, because the block limit depends on it.
 */
#include "tools/arm7run/case_json.h"

#include <cstdint>

#include "sound/arm7/arm7_memory.h"

namespace arm7run {

RegisterState Arm7Cases::ReadRegisters(const nlohmann::json& object, const case_file::Where& where) {
  using case_file::InitialArray;
  if (!object.is_object()) where.Fail("initial", "must be an object");
  RegisterState state;
  InitialArray(object, "R", where, state.R);
  InitialArray(object, "R_fiq", where, state.R_fiq);
  InitialArray(object, "R_svc", where, state.R_svc);
  InitialArray(object, "R_abt", where, state.R_abt);
  InitialArray(object, "R_irq", where, state.R_irq);
  InitialArray(object, "R_und", where, state.R_und);
  InitialArray(object, "SPSR", where, state.SPSR);
  state.CPSR = case_file::U32(case_file::Member(object, "CPSR", "initial", where), "initial.CPSR", where);
  // Just the five mode bits are limited; the flags may take any value. 0x6000001F passes because
  // its low bits are 0x1F.
  if (!IsValidMode(state.CPSR & 0x1F))
    where.Fail("initial.CPSR", "mode bits 0-4 must name a mode (0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F)");
  return state;
}

void Arm7Cases::ReadOptions(const nlohmann::json& object, const case_file::Where& where, RunCase& run) {
  const auto it = object.find("map");
  if (it == object.end()) {
    run.map = MapKind::kSparse;
  } else if (it->is_string() && *it == "sound") {
    run.map = MapKind::kSound;
  } else if (it->is_string() && *it == "sparse") {
    run.map = MapKind::kSparse;
  } else {
    where.Fail("map", "must be \"sound\" or \"sparse\"");
  }
}

void Arm7Cases::CheckBlock(const RunCase& run, const MemoryBlock& block, const std::string& field,
                           const case_file::Where& where) {
  // The sum is 64 bits wide, so a block near the top of the address space cannot wrap to a small
  // end. The end is exclusive: 2 bytes at 0x1FFFFE reach 0x200000 and pass, 3 bytes fail.
  if (run.map == MapKind::kSound && uint64_t{block.address} + block.bytes.size() > kArm7SoundRamSize)
    where.Fail(field, "with \"map\": \"sound\" the bytes must lie in sound RAM (below 0x00200000)");
}

nlohmann::ordered_json Arm7Cases::RegistersJson(const RegisterState& state) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["R"] = state.R;
  object["R_fiq"] = state.R_fiq;
  object["R_svc"] = state.R_svc;
  object["R_abt"] = state.R_abt;
  object["R_irq"] = state.R_irq;
  object["R_und"] = state.R_und;
  object["SPSR"] = state.SPSR;
  object["CPSR"] = state.CPSR;
  return object;
}

}  // namespace arm7run
