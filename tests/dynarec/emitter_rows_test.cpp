// Every instruction row of the emitter, decoded by capstone: the call must
// give exactly the intended instructions (or nothing, where the operation
// changes nothing) and no stray bytes.
#include <gtest/gtest.h>

#include "code_fixture.h"

namespace {

using namespace x64;

constexpr uint32_t kAbs = 0x12345678;  // an absolute host address below 2 GB

struct Row {
  const char* expect;  // capstone's text, instructions joined by "; "
  void (*emit)(Emitter&);
};

const Row kMoveRows[] = {
    {"mov ecx, ebx", [](Emitter& e) { e.mov(ecx, ebx); }},
    {"mov r12d, r13d", [](Emitter& e) { e.mov(r12d, r13d); }},
    {"", [](Emitter& e) { e.mov(ebx, ebx); }},
    {"", [](Emitter& e) { e.mov(r9w, r9w); }},
    {"mov al, sil", [](Emitter& e) { e.mov(al, sil); }},
    {"mov ah, bl", [](Emitter& e) { e.mov(ah, bl); }},
    {"mov r15b, dil", [](Emitter& e) { e.mov(r15b, dil); }},
    {"mov ax, r9w", [](Emitter& e) { e.mov(ax, r9w); }},
    {"mov rax, r12", [](Emitter& e) { e.mov(rax, r12); }},
    {"mov eax, dword ptr [0x12345678]", [](Emitter& e) { e.mov(eax, mem32(kAbs)); }},
    {"mov dword ptr [0x12345678], eax", [](Emitter& e) { e.mov(mem32(kAbs), eax); }},
    {"mov dword ptr [0x12345678], ecx", [](Emitter& e) { e.mov(mem32(kAbs), ecx); }},
    {"mov r15d, dword ptr [0x12345678]", [](Emitter& e) { e.mov(r15d, mem32(kAbs)); }},
    {"mov al, byte ptr [0x12345678]", [](Emitter& e) { e.mov(al, mem8(kAbs)); }},
    {"mov byte ptr [0x12345678], al", [](Emitter& e) { e.mov(mem8(kAbs), al); }},
    {"mov ax, word ptr [0x12345678]", [](Emitter& e) { e.mov(ax, mem16(kAbs)); }},
    {"mov word ptr [0x12345678], r13w", [](Emitter& e) { e.mov(mem16(kAbs), r13w); }},
    {"mov bx, word ptr [rax]", [](Emitter& e) { e.mov(bx, mem16(rax)); }},
    {"mov word ptr [rax], bx", [](Emitter& e) { e.mov(mem16(rax), bx); }},
    {"mov byte ptr [rax + 0xc000000], bl", [](Emitter& e) { e.mov(mem8(rax, 0x0C000000), bl); }},
    {"mov dil, byte ptr [rax]", [](Emitter& e) { e.mov(dil, mem8(rax)); }},
    {"mov rax, qword ptr [rbx + 8]", [](Emitter& e) { e.mov(rax, mem64(rbx, 8)); }},
    {"mov eax, dword ptr [rax*4 + 0x12345678]", [](Emitter& e) { e.mov(eax, mem32(kAbs, rax, 4)); }},
    {"mov r8d, dword ptr [r9*8 + 0x12345678]", [](Emitter& e) { e.mov(r8d, mem32(kAbs, r9, 8)); }},
    {"mov al, byte ptr [rcx*2 + 0x12345678]", [](Emitter& e) { e.mov(al, mem8(kAbs, rcx, 2)); }},
    {"mov ebx, 0x1000", [](Emitter& e) { e.mov(ebx, 0x1000); }},
    {"mov ebx, 0", [](Emitter& e) { e.mov(ebx, 0); }},
    {"mov r12d, 0xffffffff", [](Emitter& e) { e.mov(r12d, -1); }},
    {"mov cl, 0x80", [](Emitter& e) { e.mov(cl, 0x80); }},
    {"mov ax, 0x1234", [](Emitter& e) { e.mov(ax, 0x1234); }},
    {"mov eax, 0x12345678", [](Emitter& e) { e.mov(rax, 0x12345678); }},
    {"movabs r11, 0x123456789a", [](Emitter& e) { e.mov(r11, 0x123456789ALL); }},
    {"mov rax, -8", [](Emitter& e) { e.mov(rax, -8); }},
    {"mov qword ptr [rbx], -1", [](Emitter& e) { e.mov(mem64(rbx), -1); }},
    {"mov dword ptr [0x12345678], 5", [](Emitter& e) { e.mov(mem32(kAbs), 5); }},
    {"mov byte ptr [rbx + 0x10], 0xff", [](Emitter& e) { e.mov(mem8(rbx, 0x10), 0xFF); }},
    {"mov word ptr [0x12345678], 0x1234", [](Emitter& e) { e.mov(mem16(kAbs), 0x1234); }},
    {"mov dword ptr [r13 + 0x100], 0x1000", [](Emitter& e) { e.mov(mem32(r13, 0x100), 0x1000); }},
    {"xor ebx, ebx", [](Emitter& e) { e.EmitMovRegImm(ebx, 0); }},
    {"xor ebx, ebx; inc ebx", [](Emitter& e) { e.EmitMovRegImm(ebx, 1); }},
    {"xor ebx, ebx; dec ebx", [](Emitter& e) { e.EmitMovRegImm(ebx, 0xFFFFFFFF); }},
    {"xor ebx, ebx; or ebx, 5", [](Emitter& e) { e.EmitMovRegImm(ebx, 5); }},
    {"xor r14d, r14d; or r14d, 0xffffff80", [](Emitter& e) { e.EmitMovRegImm(r14d, 0xFFFFFF80); }},
    {"mov ebx, 0x80", [](Emitter& e) { e.EmitMovRegImm(ebx, 0x80); }},
    {"mov ebx, 0x1000", [](Emitter& e) { e.EmitMovRegImm(ebx, 0x1000); }},
    {"movsx eax, bl", [](Emitter& e) { e.movsx(eax, bl); }},
    {"movsx r12d, sil", [](Emitter& e) { e.movsx(r12d, sil); }},
    {"movsx eax, r13w", [](Emitter& e) { e.movsx(eax, r13w); }},
    {"movsx ebx, byte ptr [0x12345678]", [](Emitter& e) { e.movsx(ebx, mem8(kAbs)); }},
    {"movsx ebx, word ptr [rax + 0x10]", [](Emitter& e) { e.movsx(ebx, mem16(rax, 0x10)); }},
    {"movzx ecx, ah", [](Emitter& e) { e.movzx(ecx, ah); }},
    {"movzx eax, bx", [](Emitter& e) { e.movzx(eax, bx); }},
    {"movzx r15d, byte ptr [0x12345678]", [](Emitter& e) { e.movzx(r15d, mem8(kAbs)); }},
    {"movzx eax, word ptr [0x12345678]", [](Emitter& e) { e.movzx(eax, mem16(kAbs)); }},
    {"xchg al, ah", [](Emitter& e) { e.xchg(al, ah); }},
    {"xchg ebx, r12d", [](Emitter& e) { e.xchg(ebx, r12d); }},
    {"", [](Emitter& e) { e.xchg(ecx, ecx); }},
    {"xchg dword ptr [0x12345678], ebx", [](Emitter& e) { e.xchg(ebx, mem32(kAbs)); }},
    {"lea eax, [rbx + 4]", [](Emitter& e) { e.lea(eax, mem32(rbx, 4)); }},
    {"lea eax, [rbx + 0x1000]", [](Emitter& e) { e.lea(eax, mem32(rbx, 0x1000)); }},
    {"lea r8d, [rax + rbx*2 - 4]", [](Emitter& e) { e.lea(r8d, mem32(rax, rbx, 2, -4)); }},
    // [rbp + x] and [r13 + x] with scale 1 exchange base and index.
    {"lea eax, [rcx + rbp]", [](Emitter& e) { e.lea(eax, mem32(rbp, rcx, 1)); }},
    {"lea eax, [r12 + r13]", [](Emitter& e) { e.lea(eax, mem32(r13, r12, 1)); }},
    {"lea eax, [rbp + rbp*2]", [](Emitter& e) { e.lea(eax, mem32(rbp, rbp, 2)); }},
    {"lea rsp, [rsp + 8]", [](Emitter& e) { e.lea(rsp, mem64(rsp, 8)); }},
};

const Row kArithmeticRows[] = {
    {"inc ebx", [](Emitter& e) { e.add(ebx, 1); }},
    {"dec ebx", [](Emitter& e) { e.add(ebx, -1); }},
    {"", [](Emitter& e) { e.add(ebx, 0); }},
    {"add ebx, -5", [](Emitter& e) { e.add(ebx, -5); }},
    {"add eax, 0x1000", [](Emitter& e) { e.add(eax, 0x1000); }},
    {"add r13d, 0x1000", [](Emitter& e) { e.add(r13d, 0x1000); }},
    {"add ebx, r12d", [](Emitter& e) { e.add(ebx, r12d); }},
    {"add ecx, dword ptr [0x12345678]", [](Emitter& e) { e.add(ecx, mem32(kAbs)); }},
    {"add dword ptr [0x12345678], ecx", [](Emitter& e) { e.add(mem32(kAbs), ecx); }},
    {"add dword ptr [0x12345678], 0x64", [](Emitter& e) { e.add(mem32(kAbs), 100); }},
    {"add dword ptr [0x12345678], 0x7d0", [](Emitter& e) { e.add(mem32(kAbs), 2000); }},
    {"add al, 5", [](Emitter& e) { e.add(al, 5); }},
    {"add bl, 0x80", [](Emitter& e) { e.add(bl, 0x80); }},
    {"add sil, 1", [](Emitter& e) { e.add(sil, 1); }},
    {"add rsp, 8", [](Emitter& e) { e.add(rsp, 8); }},
    {"add rax, 0x1000", [](Emitter& e) { e.add(rax, 0x1000); }},
    {"add ax, 0x1000", [](Emitter& e) { e.add(ax, 0x1000); }},
    {"add r9w, 5", [](Emitter& e) { e.add(r9w, 5); }},
    {"cmp al, 5", [](Emitter& e) { e.cmp(al, 5); }},
    {"test ax, 0x100", [](Emitter& e) { e.test(ax, 0x100); }},
    {"test al, 0x80", [](Emitter& e) { e.test(al, 0x80); }},
    {"test rax, 0x100", [](Emitter& e) { e.test(rax, 0x100); }},
    {"sub ebx, 5", [](Emitter& e) { e.sub(ebx, 5); }},
    {"dec ebx", [](Emitter& e) { e.sub(ebx, 1); }},
    {"inc ebx", [](Emitter& e) { e.sub(ebx, -1); }},
    {"", [](Emitter& e) { e.sub(ebx, 0); }},
    {"sub eax, 0x1000", [](Emitter& e) { e.sub(eax, 0x1000); }},
    {"sub ebx, ecx", [](Emitter& e) { e.sub(ebx, ecx); }},
    {"sub ebx, dword ptr [0x12345678]", [](Emitter& e) { e.sub(ebx, mem32(kAbs)); }},
    {"sub dword ptr [0x12345678], ebx", [](Emitter& e) { e.sub(mem32(kAbs), ebx); }},
    {"sub rsp, 8", [](Emitter& e) { e.sub(rsp, 8); }},
    {"adc ebx, ecx", [](Emitter& e) { e.adc(ebx, ecx); }},
    {"adc ecx, dword ptr [0x12345678]", [](Emitter& e) { e.adc(ecx, mem32(kAbs)); }},
    {"adc dword ptr [0x12345678], ecx", [](Emitter& e) { e.adc(mem32(kAbs), ecx); }},
    {"sbb eax, eax", [](Emitter& e) { e.sbb(eax, eax); }},
    {"", [](Emitter& e) { e.and_(ebx, 0xFFFFFFFF); }},
    {"xor ebx, ebx", [](Emitter& e) { e.and_(ebx, 0); }},
    {"and ebx, 0xff", [](Emitter& e) { e.and_(ebx, 0xFF); }},
    {"and eax, 0xffffff", [](Emitter& e) { e.and_(eax, 0xFFFFFF); }},
    {"and eax, 0x7fffffff", [](Emitter& e) { e.and_(eax, 0x7FFFFFFF); }},
    {"and r12d, 0x1cffffff", [](Emitter& e) { e.and_(r12d, 0x1CFFFFFF); }},
    {"", [](Emitter& e) { e.and_(ebx, ebx); }},
    {"and ebx, ecx", [](Emitter& e) { e.and_(ebx, ecx); }},
    {"and ebx, dword ptr [0x12345678]", [](Emitter& e) { e.and_(ebx, mem32(kAbs)); }},
    {"and dword ptr [0x12345678], ebx", [](Emitter& e) { e.and_(mem32(kAbs), ebx); }},
    {"", [](Emitter& e) { e.and_(mem32(kAbs), 0xFFFFFFFF); }},
    {"and dword ptr [0x12345678], 0xfff", [](Emitter& e) { e.and_(mem32(kAbs), 0xFFF); }},
    {"and al, 0xf", [](Emitter& e) { e.and_(al, 0x0F); }},
    {"", [](Emitter& e) { e.or_(ebx, 0); }},
    {"or ebx, 5", [](Emitter& e) { e.or_(ebx, 5); }},
    {"or eax, 0x10000", [](Emitter& e) { e.or_(eax, 0x10000); }},
    {"", [](Emitter& e) { e.or_(ebx, ebx); }},
    {"or ebx, ecx", [](Emitter& e) { e.or_(ebx, ecx); }},
    {"or ebx, dword ptr [0x12345678]", [](Emitter& e) { e.or_(ebx, mem32(kAbs)); }},
    {"or dword ptr [0x12345678], ebx", [](Emitter& e) { e.or_(mem32(kAbs), ebx); }},
    {"", [](Emitter& e) { e.or_(mem32(kAbs), 0); }},
    {"or dword ptr [0x12345678], 0x100", [](Emitter& e) { e.or_(mem32(kAbs), 0x100); }},
    {"or al, 0x80", [](Emitter& e) { e.or_(al, 0x80); }},
    {"", [](Emitter& e) { e.xor_(ebx, 0); }},
    {"xor ebx, 1", [](Emitter& e) { e.xor_(ebx, 1); }},
    {"xor eax, 0x80000000", [](Emitter& e) { e.xor_(eax, 0x80000000); }},
    {"xor ebx, ecx", [](Emitter& e) { e.xor_(ebx, ecx); }},
    {"xor ebx, dword ptr [0x12345678]", [](Emitter& e) { e.xor_(ebx, mem32(kAbs)); }},
    {"xor dword ptr [0x12345678], ebx", [](Emitter& e) { e.xor_(mem32(kAbs), ebx); }},
    {"xor dword ptr [0x12345678], 0x8000", [](Emitter& e) { e.xor_(mem32(kAbs), 0x8000); }},
    {"xor al, 1", [](Emitter& e) { e.xor_(al, 1); }},
    {"test ebx, ebx", [](Emitter& e) { e.cmp(ebx, 0); }},
    {"test eax, eax", [](Emitter& e) { e.cmp(eax, 0); }},
    {"cmp ebx, 5", [](Emitter& e) { e.cmp(ebx, 5); }},
    {"cmp eax, 0x7d0", [](Emitter& e) { e.cmp(eax, 2000); }},
    {"cmp r15d, 0x7d0", [](Emitter& e) { e.cmp(r15d, 2000); }},
    {"cmp ebx, ecx", [](Emitter& e) { e.cmp(ebx, ecx); }},
    {"cmp ebx, dword ptr [0x12345678]", [](Emitter& e) { e.cmp(ebx, mem32(kAbs)); }},
    {"cmp dword ptr [0x12345678], ebx", [](Emitter& e) { e.cmp(mem32(kAbs), ebx); }},
    {"cmp dword ptr [0x12345678], 0x1000", [](Emitter& e) { e.cmp(mem32(kAbs), 0x1000); }},
    {"cmp dword ptr [0x12345678], 0", [](Emitter& e) { e.cmp(mem32(kAbs), 0); }},
    {"cmp byte ptr [0x12345678], 1", [](Emitter& e) { e.cmp(mem8(kAbs), 1); }},
    {"cmp word ptr [0x12345678], 0x1234", [](Emitter& e) { e.cmp(mem16(kAbs), 0x1234); }},
    {"cmp byte ptr [rbx + 0x10], 5", [](Emitter& e) { e.cmp(mem8(rbx, 0x10), 5); }},
    {"cmp bl, 5", [](Emitter& e) { e.cmp(bl, 5); }},
    {"test eax, eax", [](Emitter& e) { e.test(eax, eax); }},
    {"test al, al", [](Emitter& e) { e.test(al, al); }},
    {"test ebx, r12d", [](Emitter& e) { e.test(ebx, r12d); }},
    {"test dword ptr [0x12345678], ebx", [](Emitter& e) { e.test(mem32(kAbs), ebx); }},
    {"test dword ptr [0x12345678], ebx", [](Emitter& e) { e.test(ebx, mem32(kAbs)); }},
    {"test ebx, 0x100", [](Emitter& e) { e.test(ebx, 0x100); }},
    {"test eax, 0x100", [](Emitter& e) { e.test(eax, 0x100); }},
    {"test byte ptr [0x12345678], 1", [](Emitter& e) { e.test(mem8(kAbs), 1); }},
    {"test dword ptr [0x12345678], 0x10000", [](Emitter& e) { e.test(mem32(kAbs), 0x10000); }},
    {"inc ebx", [](Emitter& e) { e.inc(ebx); }},
    {"inc bl", [](Emitter& e) { e.inc(bl); }},
    {"dec r12d", [](Emitter& e) { e.dec(r12d); }},
    {"dec dword ptr [0x12345678]", [](Emitter& e) { e.dec(mem32(kAbs)); }},
    {"dec byte ptr [0x12345678]", [](Emitter& e) { e.dec(mem8(kAbs)); }},
    {"neg ebx", [](Emitter& e) { e.neg(ebx); }},
    {"neg bl", [](Emitter& e) { e.neg(bl); }},
    {"not r13d", [](Emitter& e) { e.not_(r13d); }},
    {"not al", [](Emitter& e) { e.not_(al); }},
    {"mul ebx", [](Emitter& e) { e.mul(ebx); }},
    {"imul r12d", [](Emitter& e) { e.imul(r12d); }},
    {"mul dword ptr [0x12345678]", [](Emitter& e) { e.mul(mem32(kAbs)); }},
    {"imul dword ptr [0x12345678]", [](Emitter& e) { e.imul(mem32(kAbs)); }},
    {"imul ebx, ecx", [](Emitter& e) { e.imul(ebx, ecx); }},
    {"imul r14d, dword ptr [0x12345678]", [](Emitter& e) { e.imul(r14d, mem32(kAbs)); }},
    {"div ebx", [](Emitter& e) { e.div(ebx); }},
    {"idiv ecx", [](Emitter& e) { e.idiv(ecx); }},
    {"div dword ptr [0x12345678]", [](Emitter& e) { e.div(mem32(kAbs)); }},
    {"idiv dword ptr [0x12345678]", [](Emitter& e) { e.idiv(mem32(kAbs)); }},
    {"sete byte ptr [0x12345678]", [](Emitter& e) { e.setcc(Cond::E, mem8(kAbs)); }},
    {"setb al", [](Emitter& e) { e.setcc(Cond::B, al); }},
    {"setg sil", [](Emitter& e) { e.setcc(Cond::G, sil); }},
    {"setne r12b", [](Emitter& e) { e.setcc(Cond::NE, r12b); }},
};

const Row kShiftAndMiscRows[] = {
    {"shr ebx, 1", [](Emitter& e) { e.shr(ebx, 1); }},
    {"", [](Emitter& e) { e.shr(ebx, 0); }},
    {"shr ebx, 4", [](Emitter& e) { e.shr(ebx, 4); }},
    {"sar eax, 0x1f", [](Emitter& e) { e.sar(eax, 31); }},
    {"sar r12d, 1", [](Emitter& e) { e.sar(r12d, 1); }},
    {"shl dword ptr [0x12345678], 4", [](Emitter& e) { e.shl(mem32(kAbs), 4); }},
    {"shr dword ptr [0x12345678], 0x10", [](Emitter& e) { e.shr(mem32(kAbs), 16); }},
    {"sar dword ptr [0x12345678], 2", [](Emitter& e) { e.sar(mem32(kAbs), 2); }},
    {"rcl ebx, 1", [](Emitter& e) { e.rcl(ebx, 1); }},
    {"rcl dword ptr [0x12345678], 1", [](Emitter& e) { e.rcl(mem32(kAbs), 1); }},
    {"rol ebx, 1", [](Emitter& e) { e.rol(ebx, 1); }},
    {"rol dword ptr [0x12345678], 1", [](Emitter& e) { e.rol(mem32(kAbs), 1); }},
    {"rol ebx, 8", [](Emitter& e) { e.rol(ebx, 8); }},
    {"ror r13d, 8", [](Emitter& e) { e.ror(r13d, 8); }},
    {"rcr ebx, 1", [](Emitter& e) { e.rcr(ebx, 1); }},
    {"shl bl, 1", [](Emitter& e) { e.shl(bl, 1); }},
    {"shr ebx, cl", [](Emitter& e) { e.shr(ebx, cl); }},
    {"", [](Emitter& e) { e.EmitShlImm(ebx, 0); }},
    {"add ebx, ebx", [](Emitter& e) { e.EmitShlImm(ebx, 1); }},
    {"lea ebx, [rbx*4]", [](Emitter& e) { e.EmitShlImm(ebx, 2); }},
    {"lea ebx, [rbx*8]", [](Emitter& e) { e.EmitShlImm(ebx, 3); }},
    {"shl ebx, 4", [](Emitter& e) { e.EmitShlImm(ebx, 4); }},
    {"lea r13d, [r13*4]", [](Emitter& e) { e.EmitShlImm(r13d, 2); }},
    {"push rbx", [](Emitter& e) { e.push(rbx); }},
    {"push r12", [](Emitter& e) { e.push(r12); }},
    {"pop r15", [](Emitter& e) { e.pop(r15); }},
    {"push qword ptr [0x12345678]", [](Emitter& e) { e.push(mem64(kAbs)); }},
    {"prefetcht0 byte ptr [0x12345678]", [](Emitter& e) { e.prefetcht0(mem8(kAbs)); }},
    {"prefetcht0 byte ptr [rbx]", [](Emitter& e) { e.prefetcht0(mem8(rbx)); }},
    {"prefetcht0 byte ptr [rax*4 + 0x12345678]", [](Emitter& e) { e.prefetcht0(mem8(kAbs, rax, 4)); }},
    {"call rax", [](Emitter& e) { e.call(rax); }},
    {"call r11", [](Emitter& e) { e.call(r11); }},
    {"call qword ptr [rbx + 0x100]", [](Emitter& e) { e.call(mem64(rbx, 0x100)); }},
    {"jmp rax", [](Emitter& e) { e.jmp(rax); }},
    {"ret", [](Emitter& e) { e.ret(); }},
};

const Row kSseRows[] = {
    {"movss xmm1, xmm2", [](Emitter& e) { e.movss(xmm1, xmm2); }},
    {"movss xmm8, xmm15", [](Emitter& e) { e.movss(xmm8, xmm15); }},
    {"", [](Emitter& e) { e.movss(xmm3, xmm3); }},
    {"movss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.movss(xmm0, mem32(kAbs)); }},
    {"movss dword ptr [0x12345678], xmm9", [](Emitter& e) { e.movss(mem32(kAbs), xmm9); }},
    {"movss xmm12, dword ptr [rbx]", [](Emitter& e) { e.movss(xmm12, mem32(rbx)); }},
    {"movss dword ptr [rbp], xmm1", [](Emitter& e) { e.movss(mem32(rbp), xmm1); }},
    {"movss xmm0, dword ptr [rax + 0xc000000]", [](Emitter& e) { e.movss(xmm0, mem32(rax, 0x0C000000)); }},
    {"addss xmm0, xmm1", [](Emitter& e) { e.addss(xmm0, xmm1); }},
    {"addss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.addss(xmm0, mem32(kAbs)); }},
    {"subss xmm9, xmm1", [](Emitter& e) { e.subss(xmm9, xmm1); }},
    {"subss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.subss(xmm0, mem32(kAbs)); }},
    {"mulss xmm0, xmm10", [](Emitter& e) { e.mulss(xmm0, xmm10); }},
    {"mulss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.mulss(xmm0, mem32(kAbs)); }},
    {"divss xmm2, xmm3", [](Emitter& e) { e.divss(xmm2, xmm3); }},
    {"divss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.divss(xmm0, mem32(kAbs)); }},
    {"sqrtss xmm0, xmm0", [](Emitter& e) { e.sqrtss(xmm0, xmm0); }},
    {"sqrtss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.sqrtss(xmm0, mem32(kAbs)); }},
    {"rsqrtss xmm0, xmm1", [](Emitter& e) { e.rsqrtss(xmm0, xmm1); }},
    {"rsqrtss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.rsqrtss(xmm0, mem32(kAbs)); }},
    {"rcpss xmm1, xmm2", [](Emitter& e) { e.rcpss(xmm1, xmm2); }},
    {"ucomiss xmm0, xmm1", [](Emitter& e) { e.ucomiss(xmm0, xmm1); }},
    {"ucomiss xmm10, dword ptr [0x12345678]", [](Emitter& e) { e.ucomiss(xmm10, mem32(kAbs)); }},
    {"andps xmm0, xmmword ptr [0x12345678]", [](Emitter& e) { e.andps(xmm0, mem128(kAbs)); }},
    {"xorps xmm0, xmmword ptr [0x12345678]", [](Emitter& e) { e.xorps(xmm0, mem128(kAbs)); }},
    {"xorps xmm1, xmm1", [](Emitter& e) { e.xorps(xmm1, xmm1); }},
    {"cvtsi2ss xmm0, dword ptr [0x12345678]", [](Emitter& e) { e.cvtsi2ss(xmm0, mem32(kAbs)); }},
    {"cvtsi2ss xmm11, ebx", [](Emitter& e) { e.cvtsi2ss(xmm11, ebx); }},
    {"cvtss2si eax, xmm1", [](Emitter& e) { e.cvtss2si(eax, xmm1); }},
    {"cvttss2si eax, xmm1", [](Emitter& e) { e.cvttss2si(eax, xmm1); }},
    {"cvttss2si r12d, dword ptr [0x12345678]", [](Emitter& e) { e.cvttss2si(r12d, mem32(kAbs)); }},
    {"movd eax, xmm1", [](Emitter& e) { e.movd(eax, xmm1); }},
    {"movd xmm1, eax", [](Emitter& e) { e.movd(xmm1, eax); }},
    {"movd dword ptr [0x12345678], xmm2", [](Emitter& e) { e.movd(mem32(kAbs), xmm2); }},
    {"movd xmm2, dword ptr [0x12345678]", [](Emitter& e) { e.movd(xmm2, mem32(kAbs)); }},
    {"movd r13d, xmm14", [](Emitter& e) { e.movd(r13d, xmm14); }},
    {"movaps xmm0, xmmword ptr [0x12345678]", [](Emitter& e) { e.movaps(xmm0, mem128(kAbs)); }},
    {"movaps xmmword ptr [0x12345678], xmm0", [](Emitter& e) { e.movaps(mem128(kAbs), xmm0); }},
    {"movaps xmm1, xmm2", [](Emitter& e) { e.movaps(xmm1, xmm2); }},
    {"", [](Emitter& e) { e.movaps(xmm1, xmm1); }},
    {"mulps xmm0, xmm1", [](Emitter& e) { e.mulps(xmm0, xmm1); }},
    {"mulps xmm0, xmmword ptr [0x12345678]", [](Emitter& e) { e.mulps(xmm0, mem128(kAbs)); }},
    {"shufps xmm0, xmm1, 0x1b", [](Emitter& e) { e.shufps(xmm0, xmm1, 0x1B); }},
    {"addps xmm0, xmm13", [](Emitter& e) { e.addps(xmm0, xmm13); }},
    {"movhlps xmm0, xmm1", [](Emitter& e) { e.movhlps(xmm0, xmm1); }},
    {"movlhps xmm8, xmm1", [](Emitter& e) { e.movlhps(xmm8, xmm1); }},
};

class EmitterRowsTest : public CodeFixture {
 protected:
  template <size_t N>
  void Check(const Row (&rows)[N]) {
    for (const Row& row : rows) {
      Restart();
      row.emit(e);
      EXPECT_EQ(Text(), row.expect) << "bytes: " << Bytes();
    }
  }
};

TEST_F(EmitterRowsTest, Moves) { Check(kMoveRows); }
TEST_F(EmitterRowsTest, ArithmeticAndLogic) { Check(kArithmeticRows); }
TEST_F(EmitterRowsTest, ShiftsStackAndCalls) { Check(kShiftAndMiscRows); }
TEST_F(EmitterRowsTest, Sse) { Check(kSseRows); }

// The short forms of the emitter, with their long-mode bytes.
struct ByteRow {
  const char* bytes;
  void (*emit)(Emitter&);
};

const ByteRow kShortFormBytes[] = {
    {"FF C3", [](Emitter& e) { e.add(ebx, 1); }},                 // INC is FF /0
    {"83 C3 FB", [](Emitter& e) { e.add(ebx, -5); }},
    {"05 00 10 00 00", [](Emitter& e) { e.add(eax, 0x1000); }},   // accumulator form
    {"48 05 00 10 00 00", [](Emitter& e) { e.add(rax, 0x1000); }},
    {"66 A9 00 01", [](Emitter& e) { e.test(ax, 0x100); }},
    {"31 DB", [](Emitter& e) { e.EmitMovRegImm(ebx, 0); }},
    {"31 DB FF C3", [](Emitter& e) { e.EmitMovRegImm(ebx, 1); }},
    {"31 DB FF CB", [](Emitter& e) { e.EmitMovRegImm(ebx, 0xFFFFFFFF); }},
    {"31 DB 83 CB 05", [](Emitter& e) { e.EmitMovRegImm(ebx, 5); }},
    {"BB 00 10 00 00", [](Emitter& e) { e.EmitMovRegImm(ebx, 0x1000); }},
    {"31 DB", [](Emitter& e) { e.and_(ebx, 0); }},
    {"85 DB", [](Emitter& e) { e.cmp(ebx, 0); }},
    // Absolute operands: ModRM rm=100 with SIB 0x25, never the RIP-relative 05.
    {"89 04 25 78 56 34 12", [](Emitter& e) { e.mov(mem32(kAbs), eax); }},
    {"89 0C 25 78 56 34 12", [](Emitter& e) { e.mov(mem32(kAbs), ecx); }},
    {"8B 04 25 78 56 34 12", [](Emitter& e) { e.mov(eax, mem32(kAbs)); }},
    // RBP/R13 bases take a zero disp8; RSP/R12 bases take SIB 0x24.
    {"8B 4D 00", [](Emitter& e) { e.mov(ecx, mem32(rbp)); }},
    {"41 8B 4D 00", [](Emitter& e) { e.mov(ecx, mem32(r13)); }},
    {"41 8B 0C 24", [](Emitter& e) { e.mov(ecx, mem32(r12)); }},
    {"8B 0C 24", [](Emitter& e) { e.mov(ecx, mem32(rsp)); }},
    {"8B 0B", [](Emitter& e) { e.mov(ecx, mem32(rbx)); }},
    {"8B 4B 10", [](Emitter& e) { e.mov(ecx, mem32(rbx, 0x10)); }},
    {"8B 8B 00 01 00 00", [](Emitter& e) { e.mov(ecx, mem32(rbx, 0x100)); }},
    {"8D 1C 9D 00 00 00 00", [](Emitter& e) { e.EmitShlImm(ebx, 2); }},
    {"8D 1C DD 00 00 00 00", [](Emitter& e) { e.EmitShlImm(ebx, 3); }},
    {"C1 E3 04", [](Emitter& e) { e.EmitShlImm(ebx, 4); }},
    {"D1 EB", [](Emitter& e) { e.shr(ebx, 1); }},
    // Byte registers 4-7 need a bare REX for SPL-DIL, none for AH-BH.
    {"40 88 F0", [](Emitter& e) { e.mov(al, sil); }},
    {"88 DC", [](Emitter& e) { e.mov(ah, bl); }},
    {"86 E0", [](Emitter& e) { e.xchg(al, ah); }},
    {"F3 45 0F 11 C8", [](Emitter& e) { e.movss(xmm8, xmm9); }},  // prefix before REX
    {"48 83 EC 08", [](Emitter& e) { e.sub(rsp, 8); }},
    {"0F 85 00 00 00 00", [](Emitter& e) { e.JccExit(Cond::NE, 0x8C010000); }},
    {"E9 00 00 00 00", [](Emitter& e) { e.JmpExit(0x8C010000); }},
};

TEST_F(EmitterRowsTest, ShortFormsAndLongModeBytes) {
  for (const ByteRow& row : kShortFormBytes) {
    Restart();
    row.emit(e);
    EXPECT_EQ(Bytes(), row.bytes) << Text();
  }
}

TEST_F(EmitterRowsTest, EverySetccAndJccCondition) {
  static const char* const kNames[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                         "s", "ns", "p", "np", "l", "ge", "le", "g"};
  for (int cc = 0; cc < 16; ++cc) {
    Restart();
    e.setcc(static_cast<Cond>(cc), mem8(kAbs));
    EXPECT_EQ(Text(), std::string("set") + kNames[cc] + " byte ptr [0x12345678]");
    Restart();
    e.JccLabel(static_cast<Cond>(cc), 1);
    e.BindLabel(1);
    const uint64_t next = reinterpret_cast<uintptr_t>(pBuffer) + 2;
    char expected[48];
    std::snprintf(expected, sizeof expected, "j%s 0x%llx", kNames[cc], static_cast<unsigned long long>(next));
    EXPECT_EQ(Text(), expected);
  }
}

}  // namespace
