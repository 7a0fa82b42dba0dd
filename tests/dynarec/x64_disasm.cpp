/*
 * Turns x64 machine code into text and operand details through one shared capstone handle.
 * DecodeX64 does the decoding, and DisassembleX64 joins its texts into a single line that tests
 * can compare. The handle is opened on first use and stays open until the program exits. Two small
 * mappings translate encoding numbers into capstone's register ids.
 */
#include "x64_disasm.h"

#include <cstdio>

namespace {

class Capstone {
 public:
  Capstone() {
    cs_open(CS_ARCH_X86, CS_MODE_64, &handle_);
    // DecodeX64 copies insn->detail, which capstone fills in only with this option on. It must be
    // set before cs_malloc, which allocates the detail block according to it.
    cs_option(handle_, CS_OPT_DETAIL, CS_OPT_ON);
  }
  ~Capstone() { cs_close(&handle_); }
  csh handle() const { return handle_; }

 private:
  csh handle_ = 0;
};

csh Handle() {
  static Capstone capstone;
  return capstone.handle();
}

}  // namespace

std::vector<DecodedInsn> DecodeX64(const uint8_t* code, size_t size, uint64_t address,
                                   bool* complete) {
  std::vector<DecodedInsn> result;
  // One instruction buffer serves the whole loop and is overwritten by each step, so results are
  // copied out by value.
  cs_insn* insn = cs_malloc(Handle());
  const uint8_t* cursor = code;
  size_t left = size;
  uint64_t at = address;
  // Each successful step advances cursor, left and at together; an undecodable byte stops the loop
  // with left still above zero.
  while (left > 0 && cs_disasm_iter(Handle(), &cursor, &left, &at, insn)) {
    std::string text = insn->mnemonic;
    // Instructions without operands, such as ret, get no trailing space.
    if (insn->op_str[0] != '\0') text += std::string(" ") + insn->op_str;
    result.push_back(DecodedInsn{text, insn->size, insn->detail->x86, insn->id});
  }
  cs_free(insn, 1);
  if (complete != nullptr) *complete = left == 0;
  return result;
}

std::string DisassembleX64(const uint8_t* code, size_t size, uint64_t address) {
  bool complete = false;
  std::string text;
  for (const DecodedInsn& insn : DecodeX64(code, size, address, &complete)) {
    if (!text.empty()) text += "; ";
    text += insn.text;
  }
  if (!complete) text += text.empty() ? "<undecodable>" : "; <undecodable>";
  return text;
}

std::string HexBytes(const uint8_t* code, size_t size) {
  std::string text;
  // Room for a space, two digits and the terminator.
  char byte[4];
  for (size_t k = 0; k < size; ++k) {
    std::snprintf(byte, sizeof byte, k == 0 ? "%02X" : " %02X", code[k]);
    text += byte;
  }
  return text;
}

// The tables are indexed by encoding number, hence the order A, C, D, B; number must be 0 to 15.
// Byte numbers 4 to 7 give SPL to DIL, not AH to BH.
x86_reg CapstoneGpr(int number, int bytes) {
  static const x86_reg k64[16] = {X86_REG_RAX, X86_REG_RCX, X86_REG_RDX, X86_REG_RBX,
                                  X86_REG_RSP, X86_REG_RBP, X86_REG_RSI, X86_REG_RDI,
                                  X86_REG_R8,  X86_REG_R9,  X86_REG_R10, X86_REG_R11,
                                  X86_REG_R12, X86_REG_R13, X86_REG_R14, X86_REG_R15};
  static const x86_reg k32[16] = {X86_REG_EAX,  X86_REG_ECX,  X86_REG_EDX,  X86_REG_EBX,
                                  X86_REG_ESP,  X86_REG_EBP,  X86_REG_ESI,  X86_REG_EDI,
                                  X86_REG_R8D,  X86_REG_R9D,  X86_REG_R10D, X86_REG_R11D,
                                  X86_REG_R12D, X86_REG_R13D, X86_REG_R14D, X86_REG_R15D};
  static const x86_reg k16[16] = {X86_REG_AX,   X86_REG_CX,   X86_REG_DX,   X86_REG_BX,
                                  X86_REG_SP,   X86_REG_BP,   X86_REG_SI,   X86_REG_DI,
                                  X86_REG_R8W,  X86_REG_R9W,  X86_REG_R10W, X86_REG_R11W,
                                  X86_REG_R12W, X86_REG_R13W, X86_REG_R14W, X86_REG_R15W};
  static const x86_reg k8[16] = {X86_REG_AL,   X86_REG_CL,   X86_REG_DL,   X86_REG_BL,
                                 X86_REG_SPL,  X86_REG_BPL,  X86_REG_SIL,  X86_REG_DIL,
                                 X86_REG_R8B,  X86_REG_R9B,  X86_REG_R10B, X86_REG_R11B,
                                 X86_REG_R12B, X86_REG_R13B, X86_REG_R14B, X86_REG_R15B};
  switch (bytes) {
    case 8: return k64[number];
    case 4: return k32[number];
    case 2: return k16[number];
    default: return k8[number];
  }
}

// Relies on capstone numbering its XMM ids consecutively.
x86_reg CapstoneXmm(int number) { return static_cast<x86_reg>(X86_REG_XMM0 + number); }
