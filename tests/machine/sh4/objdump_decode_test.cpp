// The decode table against binutils: every opcode has a form exactly when
// sh4-linux-gnu-objdump decodes it, with the same mnemonic.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "machine/sh4/sh4.h"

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
  ASSERT_FALSE(objdump.empty() || objdump.find("NOTFOUND") != std::string::npos)
      << "sh4-linux-gnu-objdump is needed (make setup installs it)";

  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                     ("velorund_objdump_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path bin = dir / "all_opcodes.bin";
  {
    std::ofstream out(bin, std::ios::binary);
    for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
      const char bytes[2] = {static_cast<char>(opcode & 0xFF), static_cast<char>(opcode >> 8)};
      out.write(bytes, 2);
    }
  }
  const std::string command = objdump + " -EL -D -b binary -m sh4 '" + bin.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<uint32_t, std::string> mnemonics;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    // "    1234:\t34 12       \tmnemonic\toperands"
    unsigned address;
    if (std::sscanf(line, " %x:", &address) != 1) continue;
    std::istringstream fields(line);
    std::string part, text;
    int tabs = 0;
    for (const char* p = line; *p; ++p) {
      if (*p == '\t') {
        ++tabs;
        continue;
      }
      if (tabs == 2) {
        if (std::isspace(static_cast<unsigned char>(*p))) break;
        text += *p;
      }
    }
    mnemonics[address / 2] = text;
  }
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(mnemonics.size(), 65536u);

  auto cpu = std::make_unique<Sh4Cpu>();
  cpu->Init();
  uint32_t extras = 0;
  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    const std::string& theirs = mnemonics[opcode];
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
  std::filesystem::remove_all(dir);
}

}  // namespace
