// The decode table against binutils: every opcode has a form exactly when
// sh4-linux-gnu-objdump decodes it, with the same mnemonic.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "machine/sh4/sh4.h"
#include "support/objdump.h"

namespace {

// "OpMovL_AtPc_R" -> "mov.l", "OpCmpEq_R_R" -> "cmp/eq", "OpBtS_Disp" -> "bt.s".
std::string MnemonicOfHandler(size_t form) {
  static const char* const kNames[kFormCount] = {
#define X(name) #name,
#include "forms_handler_names.inc"
#undef X
  };
  std::string name = kNames[form];
  name = name.substr(2, name.find('_') == std::string::npos ? std::string::npos : name.find('_') - 2);
  std::string result;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0 && std::isupper(static_cast<unsigned char>(c))) {
      const bool compare = result.rfind("cmp", 0) == 0 || result.rfind("fcmp", 0) == 0;
      result += compare ? '/' : '.';
    }
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

// binutils spells these forms differently from the handler names.
const std::map<std::string, std::string> kSpellings = {
    {"fmov.s", "fmov"},
};

// Opcodes binutils decodes that the form table leaves out on purpose: LDC
// and LDC.L to SGR do not exist on the SH7750.
bool IsKnownExtra(uint32_t opcode) {
  return (opcode & 0xF0FF) == 0x403A || (opcode & 0xF0FF) == 0x4036;
}

TEST(ObjdumpDecode, FormsMatchBinutils) {
  const std::string objdump = SH4_OBJDUMP;
  ASSERT_TRUE(HasTool(objdump))
      << "sh4-linux-gnu-objdump is needed (make setup installs it)";

  const std::vector<ObjdumpLine> lines = ObjdumpEverySh4Opcode(objdump);
  ASSERT_EQ(lines.size(), 65536u);

  auto cpu = std::make_unique<Sh4Cpu>();
  cpu->Init();
  uint32_t extras = 0;
  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    const std::string& theirs = lines[opcode].mnemonic;
    const bool theyDecode = theirs != ".word";
    const InstructionForm* form = cpu->GetInstructionForm(opcode);
    if (form == nullptr) {
      if (theyDecode) {
        EXPECT_TRUE(IsKnownExtra(opcode)) << std::hex << opcode << " objdump: " << theirs;
        ++extras;
      }
      continue;
    }
    ASSERT_TRUE(theyDecode) << std::hex << opcode << " has form " << form->uSlot;
    std::string ours = MnemonicOfHandler(form->uSlot);
    if (auto it = kSpellings.find(ours); it != kSpellings.end()) ours = it->second;
    EXPECT_EQ(ours, theirs) << std::hex << opcode << " form " << std::dec << form->uSlot;
  }
  EXPECT_EQ(extras, 32u);
}

}  // namespace
