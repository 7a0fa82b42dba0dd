// Operand combinations swept over every register: capstone's decoded
// operands must be the ones asked for, whatever REX, SIB or displacement
// form the encoder chose.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "code_fixture.h"
#include "emitter_rows.h"

namespace {

using namespace x64;
using namespace emitter_rows;


// Sweeps the emitter's operand forms over the x86-64 register file and compares what capstone
// decodes with what was requested. Each test passes a lambda with a single emitter call to One,
// which rewinds the fixture's code buffer, runs the lambda and decodes the bytes. ExpectReg and
// ExpectMem then check the returned operands, destination first. The instruction length is left
// open, so the encoder may pick any form that decodes to the same operands.
class EmitterOperandsTest : public CodeFixture {
 protected:
  // Emits with `emit` from offset 0 and decodes exactly one instruction
  // covering every byte.
  template <typename Emit>
  DecodedInsn One(Emit emit) {
    // Without the rewind, uCodeOffset would also count earlier instructions and the
    // one-instruction check would fail from the second call on.
    Restart();
    emit();
    bool complete = false;
    std::vector<DecodedInsn> insns = DecodeX64(pBuffer, dynarec.uCodeOffset, 0x1000, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(insns.size(), 1u) << Text();
    // EXPECT_EQ does not stop the function, so an empty result gets this far and insns[0] would
    // read past the end.
    return insns.empty() ? DecodedInsn{} : insns[0];
  }
};

void ExpectReg(const cs_x86_op& op, x86_reg reg) {
  EXPECT_EQ(op.type, X86_OP_REG);
  EXPECT_EQ(op.reg, reg);
}

void ExpectMem(const cs_x86_op& op, x86_reg base, x86_reg index, int scale, int64_t disp) {
  // The operand is a union in capstone, so the mem fields mean nothing for another type. ASSERT_EQ
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(op.type, X86_OP_MEM);
  EXPECT_EQ(op.mem.segment, X86_REG_INVALID);
  // At scale 1 base and index add up the same in either role, so they are compared as a set. This
  // also covers a lone index: for [rax + abs], {invalid, rax} matches whether RAX comes back as
  // base or index. At scales 2, 4 and 8 the roles are fixed.
  if (scale == 1 && index != X86_REG_INVALID) {
    // [a + b] may come back as [b + a].
    EXPECT_EQ((std::set<int>{op.mem.base, op.mem.index}), (std::set<int>{base, index}));
  } else {
    EXPECT_EQ(op.mem.base, base);
    EXPECT_EQ(op.mem.index, index);
  }
  EXPECT_EQ(op.mem.scale, scale);
  EXPECT_EQ(op.mem.disp, disp);
}

// The full sweep matters because some bases need special encodings: RSP and R12 take a SIB byte,
// RBP and R13 a displacement even when it is zero. Registers 8-15 add REX.R for the data register
// and REX.B for the base.
TEST_F(EmitterOperandsTest, BaseAndDisplacementWithEveryRegisterPair) {
  for (int reg = 0; reg < 16; ++reg) {
    for (int base = 0; base < 16; ++base) {
      for (int32_t disp : kDisps) {
        SCOPED_TRACE(testing::Message() << "reg " << reg << " base " << base << " disp " << disp);
        DecodedInsn load = One([&] { e.mov(Gpr32(reg), mem32(Gpr64(base), disp)); });
        EXPECT_EQ(load.id, X86_INS_MOV);
        ExpectReg(load.x86.operands[0], CapstoneGpr(reg, 4));
        ExpectMem(load.x86.operands[1], CapstoneGpr(base, 8), X86_REG_INVALID, 1, disp);
        DecodedInsn store = One([&] { e.mov(mem32(Gpr64(base), disp), Gpr32(reg)); });
        ExpectMem(store.x86.operands[0], CapstoneGpr(base, 8), X86_REG_INVALID, 1, disp);
        ExpectReg(store.x86.operands[1], CapstoneGpr(reg, 4));
      }
    }
  }
}

TEST_F(EmitterOperandsTest, BaseIndexScaleWithEveryRegisterPair) {
  for (int base = 0; base < 16; ++base) {
    for (int index = 0; index < 16; ++index) {
      // Index code 100 without REX.X means "no index". R12 shares those low three bits but sets
      // REX.X, so 12 stays in the sweep.
      if (index == 4) continue;  // RSP is no index
      for (int scale : {1, 2, 4, 8}) {
        // 0 can go without displacement bytes for most bases, 0x10 fits a signed byte, and -0x1000
        // lies below -128 and needs four bytes.
        for (int32_t disp : {0, 0x10, -0x1000}) {
          SCOPED_TRACE(testing::Message() << "base " << base << " index " << index << " scale "
                                          << scale << " disp " << disp);
          DecodedInsn insn = One([&] { e.mov(r9d, mem32(Gpr64(base), Gpr64(index), scale, disp)); });
          ExpectReg(insn.x86.operands[0], X86_REG_R9D);
          ExpectMem(insn.x86.operands[1], CapstoneGpr(base, 8), CapstoneGpr(index, 8), scale, disp);
        }
      }
    }
  }
}

// In long mode the short ModRM form for a bare 32-bit address is relative to RIP. Capstone would
// report RIP as the base there, so expecting no base catches it.
TEST_F(EmitterOperandsTest, AbsoluteOperandsAreNeverRipRelative) {
  for (int reg = 0; reg < 16; ++reg) {
    SCOPED_TRACE(reg);
    DecodedInsn plain = One([&] { e.mov(Gpr32(reg), mem32(kAbs)); });
    ExpectMem(plain.x86.operands[1], X86_REG_INVALID, X86_REG_INVALID, 1, kAbs);
    DecodedInsn byte = One([&] { e.mov(mem8(kAbs), Gpr8(reg)); });
    ExpectMem(byte.x86.operands[0], X86_REG_INVALID, X86_REG_INVALID, 1, kAbs);
    DecodedInsn xmm = One([&] { e.movss(XmmReg(reg), mem32(kAbs)); });
    ExpectMem(xmm.x86.operands[1], X86_REG_INVALID, X86_REG_INVALID, 1, kAbs);
    // RSP cannot be an index, but it has already been checked above as a plain data register.
    if (reg == 4) continue;
    for (int scale : {1, 2, 4, 8}) {
      DecodedInsn table = One([&] { e.mov(eax, mem32(kAbs, Gpr64(reg), scale)); });
      ExpectMem(table.x86.operands[1], X86_REG_INVALID, CapstoneGpr(reg, 8), scale, kAbs);
    }
  }
}


TEST_F(EmitterOperandsTest, ByteRegistersIncludingSplToDilAndAhToBh) {
  const std::vector<ByteReg> regs = AllByteRegisters();
  for (const ByteReg& dst : regs) {
    for (const ByteReg& src : regs) {
      // Any REX prefix turns byte codes 4-7 from AH-BH into SPL-DIL, so a pair such as AH and SIL
      // has no encoding and the emitter aborts on it.
      if ((dst.reg.high && NeedsRex(src.reg)) || (src.reg.high && NeedsRex(dst.reg))) continue;
      if (dst.reg == src.reg) continue;
      SCOPED_TRACE(testing::Message() << int(dst.capstone) << " <- " << int(src.capstone));
      DecodedInsn move = One([&] { e.mov(dst.reg, src.reg); });
      ExpectReg(move.x86.operands[0], dst.capstone);
      ExpectReg(move.x86.operands[1], src.capstone);
    }
    // The partners here, EAX and a RAX base, need no REX, so AH-BH can take part too.
    DecodedInsn widen = One([&] { e.movzx(eax, dst.reg); });
    ExpectReg(widen.x86.operands[1], dst.capstone);
    DecodedInsn set = One([&] { e.setcc(Cond::NE, dst.reg); });
    ExpectReg(set.x86.operands[0], dst.capstone);
    DecodedInsn store = One([&] { e.mov(mem8(rax, 0x10), dst.reg); });
    ExpectReg(store.x86.operands[1], dst.capstone);
  }
}

TEST_F(EmitterOperandsTest, XmmRegistersZeroToFifteen) {
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      SCOPED_TRACE(testing::Message() << "xmm" << x << ", xmm" << y);
      DecodedInsn add = One([&] { e.addss(XmmReg(x), XmmReg(y)); });
      EXPECT_EQ(add.id, X86_INS_ADDSS);
      ExpectReg(add.x86.operands[0], CapstoneXmm(x));
      ExpectReg(add.x86.operands[1], CapstoneXmm(y));
      if (x != y) {
        DecodedInsn move = One([&] { e.movaps(XmmReg(x), XmmReg(y)); });
        ExpectReg(move.x86.operands[0], CapstoneXmm(x));
        ExpectReg(move.x86.operands[1], CapstoneXmm(y));
      }
    }
    for (int base = 0; base < 16; ++base) {
      DecodedInsn load = One([&] { e.movss(XmmReg(x), mem32(Gpr64(base), 0x10)); });
      ExpectReg(load.x86.operands[0], CapstoneXmm(x));
      ExpectMem(load.x86.operands[1], CapstoneGpr(base, 8), X86_REG_INVALID, 1, 0x10);
      // MOVD keeps the XMM register in the ModRM reg field and CVTTSS2SI the general one. With R8D
      // and XMM0 the first therefore needs REX.B and the second REX.R.
      DecodedInsn toGpr = One([&] { e.movd(Gpr32(base), XmmReg(x)); });
      ExpectReg(toGpr.x86.operands[0], CapstoneGpr(base, 4));
      ExpectReg(toGpr.x86.operands[1], CapstoneXmm(x));
      DecodedInsn convert = One([&] { e.cvttss2si(Gpr32(base), XmmReg(x)); });
      ExpectReg(convert.x86.operands[0], CapstoneGpr(base, 4));
      ExpectReg(convert.x86.operands[1], CapstoneXmm(x));
    }
  }
}

// The emitter is a parameter because a plain function pointer cannot hold a capture. Operand
// parameters let one entry serve registers, immediates and byte forms.
struct AluCase {
  void (*emit)(Emitter&, const Operand&, const Operand&);
  x86_insn id;
};

const AluCase kAlu[] = {
    {[](Emitter& e, const Operand& a, const Operand& b) { e.add(a, b); }, X86_INS_ADD},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.or_(a, b); }, X86_INS_OR},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.adc(a, b); }, X86_INS_ADC},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.sbb(a, b); }, X86_INS_SBB},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.and_(a, b); }, X86_INS_AND},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.sub(a, b); }, X86_INS_SUB},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.xor_(a, b); }, X86_INS_XOR},
    {[](Emitter& e, const Operand& a, const Operand& b) { e.cmp(a, b); }, X86_INS_CMP},
};

TEST_F(EmitterOperandsTest, ArithmeticGroupWithEveryRegister) {
  for (const AluCase& alu : kAlu) {
    for (int dst = 0; dst < 16; ++dst) {
      for (int src = 0; src < 16; ++src) {
        // x & x and x | x are just x, so these pairs are not held to a literal AND or OR.
        if (dst == src && (alu.id == X86_INS_AND || alu.id == X86_INS_OR)) continue;
        SCOPED_TRACE(testing::Message() << alu.id << " " << dst << ", " << src);
        DecodedInsn insn = One([&] { alu.emit(e, Gpr32(dst), Gpr32(src)); });
        EXPECT_EQ(insn.id, alu.id);
        ExpectReg(insn.x86.operands[0], CapstoneGpr(dst, 4));
        ExpectReg(insn.x86.operands[1], CapstoneGpr(src, 4));
      }
      // 0x12 fits a sign-extended byte, 0x1000 does not. Values such as 0 and 1 would break the id
      // check, since the emitter turns add 1 into INC and cmp 0 into TEST.
      for (int64_t imm : {0x12, 0x1000}) {
        SCOPED_TRACE(testing::Message() << alu.id << " " << dst << ", " << imm);
        DecodedInsn insn = One([&] { alu.emit(e, Gpr32(dst), imm); });
        EXPECT_EQ(insn.id, alu.id);
        ExpectReg(insn.x86.operands[0], CapstoneGpr(dst, 4));
        EXPECT_EQ(insn.x86.operands[1].imm, imm);
      }
      DecodedInsn byte = One([&] { alu.emit(e, Gpr8(dst), 0x12); });
      EXPECT_EQ(byte.id, alu.id);
      ExpectReg(byte.x86.operands[0], CapstoneGpr(dst, 1));
    }
  }
}

// Misuse that would encode something else is refused at once.
using EmitterFaultDeathTest = EmitterOperandsTest;

// EXPECT_DEATH runs each statement in a child process, so an abort leaves this emitter usable for
// the next line.
TEST_F(EmitterFaultDeathTest, RefusesEncodingsThatCannotExist) {
  EXPECT_DEATH(e.mov(ah, sil), "AH-BH cannot be used with a REX prefix");
  EXPECT_DEATH(e.mov(r8b, bh), "AH-BH cannot be used with a REX prefix");
  EXPECT_DEATH(mem32(rbx, rsp, 1), "RSP cannot be an index");
  // A 32-bit displacement is sign-extended, so 0x80000000 would address 0xFFFFFFFF80000000.
  EXPECT_DEATH(mem32(0x80000000u), "absolute address not below 2 GB");
  EXPECT_DEATH(e.mov(eax, mem8(rbx)), "operand widths differ");
  EXPECT_DEATH(e.add(mem32(rbx), mem32(rcx)), "unsupported operands");
  EXPECT_DEATH(e.add(bl, 0x100), "immediate does not fit 8 bits");
  EXPECT_DEATH(e.shr(ebx, edx), "register count must be CL");
}

}  // namespace
