// The SH-4 disassembler: one line of assembler text per opcode, chosen by the
// opcode's instruction form.
#pragma once

#include <cstddef>
#include <cstdint>

class Sh4Cpu;
struct InstructionForm;

// Writes one NUL-terminated line for `opcode` at guest address `pc`.
using Sh4Formatter = void (*)(uint32_t opcode, char* output, size_t size, uint32_t pc,
                              const InstructionForm* form);

class Sh4Disassembler {
 public:
  Sh4Disassembler() = default;
  ~Sh4Disassembler();
  Sh4Disassembler(const Sh4Disassembler&) = delete;
  Sh4Disassembler& operator=(const Sh4Disassembler&) = delete;

  // Fills the formatter slots, becomes `g_pSh4Disassembler` and routes the
  // CPU's instruction trace through itself.
  void Init(Sh4Cpu* cpu);
  // The slots alone, for a private object that neither becomes the global
  // one nor takes over the trace.
  void InitUnshared(Sh4Cpu* cpu);
  void Close();
  // "unknown %x" for an opcode without a form; only the low 16 bits count.
  void Disassemble(uint32_t opcode, char* output, size_t size, uint32_t pc) const;

  uint8_t bInitialized = 0;
  Sh4Cpu* pCpu = nullptr;                // its decode table maps opcodes to forms
  Sh4Formatter pfnFormatters[256] = {};  // slot k formats form k; 209-255 stay empty
};

// The one object, for the trace and the profiler dumps; null when there is
// none (the destructor clears it).
extern Sh4Disassembler* g_pSh4Disassembler;

// The longest line a formatter writes, without its NUL.
constexpr size_t kSh4DisassemblyMaxLength = 21;
