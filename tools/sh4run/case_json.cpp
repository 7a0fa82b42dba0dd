/*
 * Turns a register state into a JSON object and back. The four register arrays go by name, while
 * the scalars go through one table of member pointers that both directions walk, so a name cannot
 * differ between input and output.
 */
#include "tools/sh4run/case_json.h"

#include <cstdint>

namespace sh4run {

namespace {

struct ScalarRegister {
  const char* name;
  uint32_t RegisterState::*field;
};

// Row order is the order in which scalars are read and printed. A scalar missing here would keep
// its zero when read and be absent from the output.
constexpr ScalarRegister kScalars[] = {
    {"PC", &RegisterState::PC},     {"GBR", &RegisterState::GBR},   {"SR", &RegisterState::SR},
    {"SSR", &RegisterState::SSR},   {"SPC", &RegisterState::SPC},   {"SGR", &RegisterState::SGR},
    {"VBR", &RegisterState::VBR},   {"PR", &RegisterState::PR},     {"DBR", &RegisterState::DBR},
    {"MACL", &RegisterState::MACL}, {"MACH", &RegisterState::MACH}, {"FPUL", &RegisterState::FPUL},
    {"FPSCR", &RegisterState::FPSCR},
};

}  // namespace

RegisterState Sh4Cases::ReadRegisters(const nlohmann::json& object, const case_file::Where& where) {
  using case_file::InitialArray;
  if (!object.is_object()) where.Fail("initial", "must be an object");
  RegisterState state;
  InitialArray(object, "R", where, state.R);
  InitialArray(object, "R_BANK", where, state.R_BANK);
  InitialArray(object, "FR", where, state.FR);
  InitialArray(object, "XF", where, state.XF);
  for (const ScalarRegister& reg : kScalars) {
    // The dotted name, such as initial.PC, goes to U32 along with the case's place.
    const std::string field = std::string("initial.") + reg.name;
    state.*reg.field = case_file::U32(case_file::Member(object, reg.name, "initial", where), field, where);
  }
  return state;
}

// ordered_json keeps insertion order, so the arrays come first and the scalars follow.
nlohmann::ordered_json Sh4Cases::RegistersJson(const RegisterState& state) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["R"] = state.R;
  object["R_BANK"] = state.R_BANK;
  object["FR"] = state.FR;
  object["XF"] = state.XF;
  for (const ScalarRegister& reg : kScalars) object[reg.name] = state.*reg.field;
  return object;
}

}  // namespace sh4run
