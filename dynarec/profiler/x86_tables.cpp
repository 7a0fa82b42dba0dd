// The opcode map as text, one string per entry, turned into the decoder's
// tables on first use. Entry syntax: "mnemonic op,op,op" with Intel operand
// codes; "-" is undefined; "@name" a prefix; "/g", "|s" and "%s" a group by
// reg, a split by mod and an SSE prefix group of the named sub-table; "!fpu"
// an x87 escape; "!3dnow" the 3DNow! escape. A mnemonic "a:b:c" is chosen by
// operand size 16, 32 or 64.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dynarec/profiler/x86_disassembler.h"

namespace {

using Specs = std::vector<const char*>;

// One spec per opcode byte in order: the position is the opcode, so an entry cannot be removed
// without shifting those after it. These are the 32-bit meanings. In 64-bit mode the decoder takes
// 40 to 4F as REX, replaces 63 with movsxd and turns a list of others into (invalid). 0F holds
// !err because the decoder goes on to the second byte instead of printing this entry.
const char* const kOneByte[256] = {
    // 00
    "add Eb,Gb", "add Ev,Gv", "add Gb,Eb", "add Gv,Ev", "add AL,Ib", "add eAX,Iz", "push ES", "pop ES",
    "or Eb,Gb", "or Ev,Gv", "or Gb,Eb", "or Gv,Ev", "or AL,Ib", "or eAX,Iz", "push CS", "!err",
    // 10
    "adc Eb,Gb", "adc Ev,Gv", "adc Gb,Eb", "adc Gv,Ev", "adc AL,Ib", "adc eAX,Iz", "push SS", "pop SS",
    "sbb Eb,Gb", "sbb Ev,Gv", "sbb Gb,Eb", "sbb Gv,Ev", "sbb AL,Ib", "sbb eAX,Iz", "push DS", "pop DS",
    // 20
    "and Eb,Gb", "and Ev,Gv", "and Gb,Eb", "and Gv,Ev", "and AL,Ib", "and eAX,Iz", "@es", "daa",
    "sub Eb,Gb", "sub Ev,Gv", "sub Gb,Eb", "sub Gv,Ev", "sub AL,Ib", "sub eAX,Iz", "@cs", "das",
    // 30
    "xor Eb,Gb", "xor Ev,Gv", "xor Gb,Eb", "xor Gv,Ev", "xor AL,Ib", "xor eAX,Iz", "@ss", "aaa",
    "cmp Eb,Gb", "cmp Ev,Gv", "cmp Gb,Eb", "cmp Gv,Ev", "cmp AL,Ib", "cmp eAX,Iz", "@ds", "aas",
    // 40
    "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv",
    "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv",
    // 50
    "push Zx", "push Zx", "push Zx", "push Zx", "push Zx", "push Zx", "push Zx", "push Zx",
    "pop Zx", "pop Zx", "pop Zx", "pop Zx", "pop Zx", "pop Zx", "pop Zx", "pop Zx",
    // 60
    "pushaw:pushal", "popaw:popal", "bound Gv,Ma", "arpl Ew,Gw", "@fs", "@gs", "@opsize", "@addrsize",
    "push Iz", "imul Gv,Ev,Iz", "push Ibs", "imul Gv,Ev,Ibs", "insb Yb,DX", "insw:insd Yv,DX",
    "outsb DX,Xb", "outsw:outsd DX,Xv",
    // 70
    "jo Jb", "jno Jb", "jb Jb", "jae Jb", "je Jb", "jne Jb", "jbe Jb", "ja Jb",
    "js Jb", "jns Jb", "jp Jb", "jnp Jb", "jl Jb", "jge Jb", "jle Jb", "jg Jb",
    // 80
    "/g80", "/g81", "/g80", "/g83", "test Eb,Gb", "test Ev,Gv", "xchg Eb,Gb", "xchg Ev,Gv",
    "mov Eb,Gb", "mov Ev,Gv", "mov Gb,Eb", "mov Gv,Ev", "mov Ev,Sw", "lea Gv,M", "mov Sw,Ew", "/g8f",
    // 90
    "nop", "xchg Zv,eAX", "xchg Zv,eAX", "xchg Zv,eAX", "xchg Zv,eAX", "xchg Zv,eAX", "xchg Zv,eAX",
    "xchg Zv,eAX", "cbw:cwde:cdqe", "cwd:cdq:cqo", "call Ap", "wait", "pushfw:pushfd:pushfq",
    "popfw:popfd:popfq", "sahf", "lahf",
    // A0
    "mov AL,Ob", "mov eAX,Ov", "mov Ob,AL", "mov Ov,eAX", "movsb Yb,Xb", "movsw:movsd:movsq Yv,Xv",
    "cmpsb Xb,Yb", "cmpsw:cmpsd:cmpsq Xv,Yv", "test AL,Ib", "test eAX,Iz", "stosb Yb,AL",
    "stosw:stosd:stosq Yv,eAX", "lodsb AL,Xb", "lodsw:lodsd:lodsq eAX,Xv", "scasb AL,Yb",
    "scasw:scasd:scasq eAX,Yv",
    // B0
    "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib",
    "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv",
    // C0
    "/gc0", "/gc1", "retn Iw", "retn", "les Gv,Mp", "lds Gv,Mp", "/gc6", "/gc7",
    "enter Iw,Ib", "leave", "retf Iw", "retf", "int3", "int Ib", "into", "iretw:iretd:iretq",
    // D0
    "/gd0", "/gd1", "/gd2", "/gd3", "aam Ib", "aad Ib", "-", "xlatb",
    "!fpu", "!fpu", "!fpu", "!fpu", "!fpu", "!fpu", "!fpu", "!fpu",
    // E0
    "loopne Jb", "loope Jb", "loop Jb", "jecxz Jb", "in AL,Ib", "in eAX,Ib", "out Ib,AL", "out Ib,eAX",
    "call Jz", "jmp Jz", "jmp Ap", "jmp Jb", "in AL,DX", "in eAX,DX", "out DX,AL", "out DX,eAX",
    // F0
    "@lock", "-", "@repne", "@rep", "hlt", "cmc", "/gf6", "/gf7",
    "clc", "stc", "cli", "sti", "cld", "std", "/gfe", "/gff",
};

// MMX instructions with an SSE2 form under 66.
const char* const kPackedIntegerOps[] = {
    "60punpcklbw", "61punpcklwd", "62punpckldq", "63packsswb", "64pcmpgtb", "65pcmpgtw", "66pcmpgtd",
    "67packuswb", "68punpckhbw", "69punpckhwd", "6Apunpckhdq", "6Bpackssdw", "74pcmpeqb",
    "75pcmpeqw", "76pcmpeqd", "D1psrlw", "D2psrld", "D3psrlq", "D4paddq", "D5pmullw", "D8psubusb",
    "D9psubusw", "DApminub", "DBpand", "DCpaddusb", "DDpaddusw", "DEpmaxub", "DFpandn", "E0pavgb",
    "E1psraw", "E2psrad", "E3pavgw", "E4pmulhuw", "E5pmulhw", "E8psubsb", "E9psubsw", "EApminsw",
    "EBpor", "ECpaddsb", "EDpaddsw", "EEpmaxsw", "EFpxor", "F1psllw", "F2pslld", "F3psllq",
    "F4pmuludq", "F5pmaddwd", "F6psadbw", "F8psubb", "F9psubw", "FApsubd", "FBpsubq", "FCpaddb",
    "FDpaddw", "FEpaddd",
};

// SSE arithmetic: ps, pd, sd, ss forms.
const char* const kSseArithmetic[] = {"51sqrt", "58add", "59mul", "5Csub", "5Dmin", "5Ediv", "5Fmax"};

// Second opcode bytes not listed here print as (invalid), unless the constructor fills them from
// kPackedIntegerOps or kSseArithmetic, as it does for 60 and 58. Those loops run later and would
// overwrite an opcode given in both places. An opcode that needs a prefix points to a % sub-table
// even if a single prefix form exists, as for 6C.
const std::map<uint32_t, const char*> kTwoByte = {
    {0x00, "/g0f00"}, {0x01, "/g0f01"}, {0x02, "lar Gv,Ew"}, {0x03, "lsl Gv,Ew"}, {0x06, "clts"},
    {0x08, "invd"}, {0x09, "wbinvd"}, {0x0B, "ud2a"}, {0x0D, "/g0f0d"}, {0x0E, "femms"},
    {0x0F, "!3dnow Pq,Qq"},
    {0x10, "%s10"}, {0x11, "%s11"}, {0x12, "%s12"}, {0x13, "%s13"}, {0x14, "%s14"}, {0x15, "%s15"},
    {0x16, "%s16"}, {0x17, "%s17"}, {0x18, "/g0f18"},
    {0x20, "mov Rc,Cd"}, {0x21, "mov Rc,Dd"}, {0x22, "mov Cd,Rc"}, {0x23, "mov Dd,Rc"},
    {0x24, "mov Rd,Td"}, {0x26, "mov Td,Rd"},
    {0x28, "%s28"}, {0x29, "%s29"}, {0x2A, "%s2a"}, {0x2B, "%s2b"}, {0x2C, "%s2c"}, {0x2D, "%s2d"},
    {0x2E, "%s2e"}, {0x2F, "%s2f"},
    {0x30, "wrmsr"}, {0x31, "rdtsc"}, {0x32, "rdmsr"}, {0x33, "rdpmc"}, {0x34, "sysenter"},
    {0x35, "sysexit"},
    {0x40, "cmovo Gv,Ev"}, {0x41, "cmovno Gv,Ev"}, {0x42, "cmovb Gv,Ev"}, {0x43, "cmovae Gv,Ev"},
    {0x44, "cmove Gv,Ev"}, {0x45, "cmovne Gv,Ev"}, {0x46, "cmovbe Gv,Ev"}, {0x47, "cmova Gv,Ev"},
    {0x48, "cmovs Gv,Ev"}, {0x49, "cmovns Gv,Ev"}, {0x4A, "cmovp Gv,Ev"}, {0x4B, "cmovnp Gv,Ev"},
    {0x4C, "cmovl Gv,Ev"}, {0x4D, "cmovge Gv,Ev"}, {0x4E, "cmovle Gv,Ev"}, {0x4F, "cmovg Gv,Ev"},
    {0x50, "%s50"}, {0x52, "%s52"}, {0x53, "%s53"}, {0x54, "%s54"}, {0x55, "%s55"}, {0x56, "%s56"},
    {0x57, "%s57"}, {0x5A, "%s5a"}, {0x5B, "%s5b"},
    {0x6C, "%s6c"}, {0x6D, "%s6d"}, {0x6E, "%s6e"}, {0x6F, "%s6f"},
    {0x70, "%s70"}, {0x71, "/g0f71"}, {0x72, "/g0f72"}, {0x73, "/g0f73"}, {0x77, "emms"},
    {0x7E, "%s7e"}, {0x7F, "%s7f"},
    {0x80, "jo Jz"}, {0x81, "jno Jz"}, {0x82, "jb Jz"}, {0x83, "jae Jz"}, {0x84, "je Jz"},
    {0x85, "jne Jz"}, {0x86, "jbe Jz"}, {0x87, "ja Jz"}, {0x88, "js Jz"}, {0x89, "jns Jz"},
    {0x8A, "jp Jz"}, {0x8B, "jnp Jz"}, {0x8C, "jl Jz"}, {0x8D, "jge Jz"}, {0x8E, "jle Jz"},
    {0x8F, "jg Jz"},
    {0x90, "seto Eb"}, {0x91, "setno Eb"}, {0x92, "setb Eb"}, {0x93, "setae Eb"}, {0x94, "sete Eb"},
    {0x95, "setne Eb"}, {0x96, "setbe Eb"}, {0x97, "seta Eb"}, {0x98, "sets Eb"}, {0x99, "setns Eb"},
    {0x9A, "setp Eb"}, {0x9B, "setnp Eb"}, {0x9C, "setl Eb"}, {0x9D, "setge Eb"}, {0x9E, "setle Eb"},
    {0x9F, "setg Eb"},
    {0xA0, "push FS"}, {0xA1, "pop FS"}, {0xA2, "cpuid"}, {0xA3, "bt Ev,Gv"}, {0xA4, "shld Ev,Gv,Ib"},
    {0xA5, "shld Ev,Gv,CL"}, {0xA8, "push GS"}, {0xA9, "pop GS"}, {0xAA, "rsm"}, {0xAB, "bts Ev,Gv"},
    {0xAC, "shrd Ev,Gv,Ib"}, {0xAD, "shrd Ev,Gv,CL"}, {0xAE, "/g0fae"}, {0xAF, "imul Gv,Ev"},
    {0xB0, "cmpxchg Eb,Gb"}, {0xB1, "cmpxchg Ev,Gv"}, {0xB2, "lss Gv,Mp"}, {0xB3, "btr Ev,Gv"},
    {0xB4, "lfs Gv,Mp"}, {0xB5, "lgs Gv,Mp"}, {0xB6, "movzx Gv,Eb"}, {0xB7, "movzx Gv,Ew"},
    {0xBA, "/g0fba"}, {0xBB, "btc Ev,Gv"}, {0xBC, "bsf Gv,Ev"}, {0xBD, "bsr Gv,Ev"},
    {0xBE, "movsx Gv,Eb"}, {0xBF, "movsx Gv,Ew"},
    {0xC0, "xadd Eb,Gb"}, {0xC1, "xadd Ev,Gv"}, {0xC2, "%sc2"}, {0xC3, "movnti My,Gy"},
    {0xC4, "%sc4"}, {0xC5, "%sc5"}, {0xC6, "%sc6"}, {0xC7, "/g0fc7"},
    {0xC8, "bswap Zv"}, {0xC9, "bswap Zv"}, {0xCA, "bswap Zv"}, {0xCB, "bswap Zv"}, {0xCC, "bswap Zv"},
    {0xCD, "bswap Zv"}, {0xCE, "bswap Zv"}, {0xCF, "bswap Zv"},
    {0xD6, "%sd6"}, {0xD7, "%sd7"}, {0xE6, "%se6"}, {0xE7, "%se7"}, {0xF7, "%sf7"},
};

// The mark in front of a reference decides how the list is indexed: / by reg with 8 specs, | by
// mod with the memory form before the register form, % by prefix in the order none, 66, F2, F3.
// The decoder checks no length, so each list needs its full number of specs, padded with "-".
// Lists can be chained: 66 0F 71 D1 05 takes slot 2 of g0f71, then slot 1 of i_psrlw, and prints
// psrlw xmm1, 0x5.
const std::map<std::string, Specs> kSubTables = {
    {"g80", {"add Eb,Ib", "or Eb,Ib", "adc Eb,Ib", "sbb Eb,Ib", "and Eb,Ib", "sub Eb,Ib", "xor Eb,Ib", "cmp Eb,Ib"}},
    {"g81", {"add Ev,Iz", "or Ev,Iz", "adc Ev,Iz", "sbb Ev,Iz", "and Ev,Iz", "sub Ev,Iz", "xor Ev,Iz", "cmp Ev,Iz"}},
    {"g83", {"add Ev,Ibs", "or Ev,Ibs", "adc Ev,Ibs", "sbb Ev,Ibs", "and Ev,Ibs", "sub Ev,Ibs", "xor Ev,Ibs",
             "cmp Ev,Ibs"}},
    {"g8f", {"pop Ex", "-", "-", "-", "-", "-", "-", "-"}},
    {"gc0", {"rol Eb,Ib", "ror Eb,Ib", "rcl Eb,Ib", "rcr Eb,Ib", "shl Eb,Ib", "shr Eb,Ib", "sal Eb,Ib", "sar Eb,Ib"}},
    {"gc1", {"rol Ev,Ib", "ror Ev,Ib", "rcl Ev,Ib", "rcr Ev,Ib", "shl Ev,Ib", "shr Ev,Ib", "sal Ev,Ib", "sar Ev,Ib"}},
    {"gd0", {"rol Eb,1", "ror Eb,1", "rcl Eb,1", "rcr Eb,1", "shl Eb,1", "shr Eb,1", "sal Eb,1", "sar Eb,1"}},
    {"gd1", {"rol Ev,1", "ror Ev,1", "rcl Ev,1", "rcr Ev,1", "shl Ev,1", "shr Ev,1", "sal Ev,1", "sar Ev,1"}},
    {"gd2", {"rol Eb,CL", "ror Eb,CL", "rcl Eb,CL", "rcr Eb,CL", "shl Eb,CL", "shr Eb,CL", "sal Eb,CL", "sar Eb,CL"}},
    {"gd3", {"rol Ev,CL", "ror Ev,CL", "rcl Ev,CL", "rcr Ev,CL", "shl Ev,CL", "shr Ev,CL", "sal Ev,CL", "sar Ev,CL"}},
    {"gc6", {"mov Eb,Ib", "-", "-", "-", "-", "-", "-", "-"}},
    {"gc7", {"mov Ev,Iz", "-", "-", "-", "-", "-", "-", "-"}},
    {"gf6", {"test Eb,Ib", "test Eb,Ib", "not Eb", "neg Eb", "mul Eb", "imul Eb", "div Eb", "idiv Eb"}},
    {"gf7", {"test Ev,Iz", "test Ev,Iz", "not Ev", "neg Ev", "mul Ev", "imul Ev", "div Ev", "idiv Ev"}},
    {"gfe", {"inc Eb", "dec Eb", "-", "-", "-", "-", "-", "-"}},
    {"gff", {"inc Ev", "dec Ev", "call Ex", "call Ep", "jmp Ex", "jmp Ep", "push Ex", "-"}},
    {"g0f00", {"sldt Ew", "str Ew", "lldt Ew", "ltr Ew", "verr Ew", "verw Ew", "-", "-"}},
    {"g0f01", {"|sgdt", "|sidt", "|lgdt", "|lidt", "smsw Ew", "-", "lmsw Ew", "|invlpg"}},
    {"sgdt", {"sgdt M", "-"}}, {"sidt", {"sidt M", "-"}}, {"lgdt", {"lgdt M", "-"}}, {"lidt", {"lidt M", "-"}},
    {"invlpg", {"invlpg Mb", "-"}},
    {"g0f0d", {"prefetch Mb", "prefetchw Mb", "-", "-", "-", "-", "-", "-"}},
    {"g0f18", {"prefetchnta Mb", "prefetcht0 Mb", "prefetcht1 Mb", "prefetcht2 Mb", "-", "-", "-", "-"}},
    {"g0fae", {"fxsave M", "fxrstor M", "ldmxcsr Md", "stmxcsr Md", "-", "|lfence", "|mfence", "|sfence"}},
    {"lfence", {"-", "lfence"}}, {"mfence", {"-", "mfence"}}, {"sfence", {"clflush Mb", "sfence"}},
    {"g0fba", {"-", "-", "-", "-", "bt Ev,Ib", "bts Ev,Ib", "btr Ev,Ib", "btc Ev,Ib"}},
    {"g0fc7", {"-", "cmpxchg8b Mq", "-", "-", "-", "-", "-", "-"}},
    {"g0f71", {"-", "-", "%i_psrlw", "-", "%i_psraw", "-", "%i_psllw", "-"}},
    {"g0f72", {"-", "-", "%i_psrld", "-", "%i_psrad", "-", "%i_pslld", "-"}},
    {"g0f73", {"-", "-", "%i_psrlq", "%i_psrldq", "-", "-", "%i_psllq", "%i_pslldq"}},
    {"i_psrlw", {"psrlw Nq,Ib", "psrlw Uo,Ib", "-", "-"}}, {"i_psraw", {"psraw Nq,Ib", "psraw Uo,Ib", "-", "-"}},
    {"i_psllw", {"psllw Nq,Ib", "psllw Uo,Ib", "-", "-"}}, {"i_psrld", {"psrld Nq,Ib", "psrld Uo,Ib", "-", "-"}},
    {"i_psrad", {"psrad Nq,Ib", "psrad Uo,Ib", "-", "-"}}, {"i_pslld", {"pslld Nq,Ib", "pslld Uo,Ib", "-", "-"}},
    {"i_psrlq", {"psrlq Nq,Ib", "psrlq Uo,Ib", "-", "-"}}, {"i_psrldq", {"-", "psrldq Uo,Ib", "-", "-"}},
    {"i_psllq", {"psllq Nq,Ib", "psllq Uo,Ib", "-", "-"}}, {"i_pslldq", {"-", "pslldq Uo,Ib", "-", "-"}},
    {"s10", {"movups Vo,Wo", "movupd Vo,Wo", "movsd Vo,Wq", "movss Vo,Wd"}},
    {"s11", {"movups Wo,Vo", "movupd Wo,Vo", "movsd Wq,Vo", "movss Wd,Vo"}},
    {"s12", {"|movlps", "movlpd Vo,Mq", "-", "-"}}, {"movlps", {"movlps Vo,Mq", "movhlps Vo,Uo"}},
    {"s13", {"movlps Mq,Vo", "movlpd Mq,Vo", "-", "-"}},
    {"s14", {"unpcklps Vo,Wo", "unpcklpd Vo,Wo", "-", "-"}},
    {"s15", {"unpckhps Vo,Wo", "unpckhpd Vo,Wo", "-", "-"}},
    {"s16", {"|movhps", "movhpd Vo,Mq", "-", "-"}}, {"movhps", {"movhps Vo,Mq", "movlhps Vo,Uo"}},
    {"s17", {"movhps Mq,Vo", "movhpd Mq,Vo", "-", "-"}},
    {"s28", {"movaps Vo,Wo", "movapd Vo,Wo", "-", "-"}}, {"s29", {"movaps Wo,Vo", "movapd Wo,Vo", "-", "-"}},
    {"s2a", {"cvtpi2ps Vo,Qq", "cvtpi2pd Vo,Qq", "cvtsi2sd Vo,Ey", "cvtsi2ss Vo,Ey"}},
    {"s2b", {"movntps Mo,Vo", "movntpd Mo,Vo", "-", "-"}},
    {"s2c", {"cvttps2pi Pq,Wq", "cvttpd2pi Pq,Wo", "cvttsd2si Gy,Wq", "cvttss2si Gy,Wd"}},
    {"s2d", {"cvtps2pi Pq,Wq", "cvtpd2pi Pq,Wo", "cvtsd2si Gy,Wq", "cvtss2si Gy,Wd"}},
    {"s2e", {"ucomiss Vo,Wd", "ucomisd Vo,Wq", "-", "-"}}, {"s2f", {"comiss Vo,Wd", "comisd Vo,Wq", "-", "-"}},
    {"s50", {"movmskps Gd,Uo", "movmskpd Gd,Uo", "-", "-"}},
    {"s52", {"rsqrtps Vo,Wo", "-", "-", "rsqrtss Vo,Wd"}}, {"s53", {"rcpps Vo,Wo", "-", "-", "rcpss Vo,Wd"}},
    {"s54", {"andps Vo,Wo", "andpd Vo,Wo", "-", "-"}}, {"s55", {"andnps Vo,Wo", "andnpd Vo,Wo", "-", "-"}},
    {"s56", {"orps Vo,Wo", "orpd Vo,Wo", "-", "-"}}, {"s57", {"xorps Vo,Wo", "xorpd Vo,Wo", "-", "-"}},
    {"s5a", {"cvtps2pd Vo,Wq", "cvtpd2ps Vo,Wo", "cvtsd2ss Vo,Wq", "cvtss2sd Vo,Wd"}},
    {"s5b", {"cvtdq2ps Vo,Wo", "cvtps2dq Vo,Wo", "-", "cvttps2dq Vo,Wo"}},
    {"s6c", {"-", "punpcklqdq Vo,Wo", "-", "-"}}, {"s6d", {"-", "punpckhqdq Vo,Wo", "-", "-"}},
    {"s6e", {"movd:movd:movq Pq,Ey", "movd:movd:movq Vo,Ey", "-", "-"}},
    {"s6f", {"movq Pq,Qq", "movdqa Vo,Wo", "-", "movdqu Vo,Wo"}},
    {"s70", {"pshufw Pq,Qq,Ib", "pshufd Vo,Wo,Ib", "pshuflw Vo,Wo,Ib", "pshufhw Vo,Wo,Ib"}},
    {"s7e", {"movd:movd:movq Ey,Pq", "movd:movd:movq Ey,Vo", "-", "movq Vo,Wq"}},
    {"s7f", {"movq Qq,Pq", "movdqa Wo,Vo", "-", "movdqu Wo,Vo"}},
    {"sc2", {"cmpps Vo,Wo,Ib", "cmppd Vo,Wo,Ib", "cmpsd Vo,Wq,Ib", "cmpss Vo,Wd,Ib"}},
    {"sc4", {"pinsrw Pq,Ed,Ib", "pinsrw Vo,Ed,Ib", "-", "-"}},
    {"sc5", {"pextrw Gd,Nq,Ib", "pextrw Gd,Uo,Ib", "-", "-"}},
    {"sc6", {"shufps Vo,Wo,Ib", "shufpd Vo,Wo,Ib", "-", "-"}},
    {"sd6", {"-", "movq Wq,Vo", "movdq2q Pq,Uo", "movq2dq Vo,Nq"}},
    {"sd7", {"pmovmskb Gd,Nq", "pmovmskb Gd,Uo", "-", "-"}},
    {"se6", {"-", "cvttpd2dq Vo,Wo", "cvtpd2dq Vo,Wo", "cvtdq2pd Vo,Wq"}},
    {"se7", {"movntq Mq,Pq", "movntdq Mo,Vo", "-", "-"}},
    {"sf7", {"maskmovq Pq,Nq", "maskmovdqu Vo,Uo", "-", "-"}},
};

// x87 memory forms by escape and reg.
const char* const kFpuMemory[8][8] = {
    {"fadd Md", "fmul Md", "fcom Md", "fcomp Md", "fsub Md", "fsubr Md", "fdiv Md", "fdivr Md"},
    {"fld Md", "-", "fst Md", "fstp Md", "fldenv M", "fldcw Mw", "fnstenv M", "fnstcw Mw"},
    {"fiadd Md", "fimul Md", "ficom Md", "ficomp Md", "fisub Md", "fisubr Md", "fidiv Md", "fidivr Md"},
    {"fild Md", "-", "fist Md", "fistp Md", "-", "fld Mt", "-", "fstp Mt"},
    {"fadd Mq", "fmul Mq", "fcom Mq", "fcomp Mq", "fsub Mq", "fsubr Mq", "fdiv Mq", "fdivr Mq"},
    {"fld Mq", "-", "fst Mq", "fstp Mq", "frstor M", "-", "fnsave M", "fnstsw Mw"},
    {"fiadd Mw", "fimul Mw", "ficom Mw", "ficomp Mw", "fisub Mw", "fisubr Mw", "fidiv Mw", "fidivr Mw"},
    {"fild Mw", "-", "fist Mw", "fistp Mw", "fbld Mt", "fild Mq", "fbstp Mt", "fistp Mq"},
};

// x87 register forms: eight entries per row of ModRM 0xC0-0xFF, by escape.
// A row's text is one spec for all eight, or "*" with eight specs below.
const char* const kFpuRegisterRows[8][8] = {
    {"fadd ST,STi", "fmul ST,STi", "fcom STi", "fcomp STi", "fsub ST,STi", "fsubr ST,STi", "fdiv ST,STi",
     "fdivr ST,STi"},
    {"fld STi", "fxch STi", "*d9d0", "-", "*d9e0", "*d9e8", "*d9f0", "*d9f8"},
    {"fcmovb ST,STi", "fcmove ST,STi", "fcmovbe ST,STi", "fcmovu ST,STi", "-", "*dae8", "-", "-"},
    {"fcmovnb ST,STi", "fcmovne ST,STi", "fcmovnbe ST,STi", "fcmovnu ST,STi", "*dbe0", "fucomi ST,STi",
     "fcomi ST,STi", "-"},
    {"fadd STi,ST", "fmul STi,ST", "-", "-", "fsubr STi,ST", "fsub STi,ST", "fdivr STi,ST", "fdiv STi,ST"},
    {"ffree STi", "-", "fst STi", "fstp STi", "fucom STi", "fucomp STi", "-", "-"},
    {"faddp STi,ST", "fmulp STi,ST", "-", "*ded8", "fsubrp STi,ST", "fsubp STi,ST", "fdivrp STi,ST",
     "fdivp STi,ST"},
    {"-", "-", "-", "-", "*dfe0", "fucomip ST,STi", "fcomip ST,STi", "-"},
};

// The rows of kFpuRegisterRows marked with "*", where rm selects a different instruction instead
// of a stack register. Each needs eight specs, one per rm value: in row d9e8, D9 EE has rm 6 and
// is fldz.
const std::map<std::string, Specs> kFpuRows = {
    {"d9d0", {"fnop", "-", "-", "-", "-", "-", "-", "-"}},
    {"d9e0", {"fchs", "fabs", "-", "-", "ftst", "fxam", "-", "-"}},
    {"d9e8", {"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", "-"}},
    {"d9f0", {"f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp"}},
    {"d9f8", {"fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"}},
    {"dae8", {"-", "fucompp", "-", "-", "-", "-", "-", "-"}},
    {"dbe0", {"-", "-", "fnclex", "fninit", "-", "-", "-", "-"}},
    {"ded8", {"-", "fcompp", "-", "-", "-", "-", "-", "-"}},
    {"dfe0", {"fnstsw AX", "-", "-", "-", "-", "-", "-", "-"}},
};

// Keyed by the byte that ends the instruction. Only names are given because the constructor adds
// the same operands, Pq,Qq, to each: 0F 0F C1 9E prints pfadd mm0, mm1.
const std::map<uint32_t, const char*> kNow3d = {
    {0x0C, "pi2fw"},   {0x0D, "pi2fd"},   {0x1C, "pf2iw"},    {0x1D, "pf2id"},    {0x8A, "pfnacc"},
    {0x8E, "pfpnacc"}, {0x90, "pfcmpge"}, {0x94, "pfmin"},    {0x96, "pfrcp"},    {0x97, "pfrsqrt"},
    {0x9A, "pfsub"},   {0x9E, "pfadd"},   {0xA0, "pfcmpgt"},  {0xA4, "pfmax"},    {0xA6, "pfrcpit1"},
    {0xA7, "pfrsqit1"}, {0xAA, "pfsubr"}, {0xAE, "pfacc"},    {0xB0, "pfcmpeq"},  {0xB4, "pfmul"},
    {0xB6, "pfrcpit2"}, {0xB7, "pmulhrw"}, {0xBB, "pswapd"},  {0xBF, "pavgusb"},
};

// Translates an operand code of the spec text into a printer and its argument. What the argument
// means depends on the printer: a size in bytes for Eb, a segment number for ES, a packed kind and
// number for DX. Codes are compared as whole strings, so Ib and Ibs, or ST and STi, do not clash.
struct OperandCode {
  std::string_view code;
  X86Printer printer;
  uint32_t argument;
};

// Fixed registers: kind << 8 | number; kind 1 byte, 2 word, 4 dword, 0
// operand size.
const OperandCode kOperandCodes[] = {
    {"Eb", kX86E, 1},  {"Ew", kX86E, 2},  {"Ed", kX86E, 4},  {"Ev", kX86E, 0},  {"Ey", kX86E, 0x100},
    {"Ex", kX86EStack, 0},
    {"M", kX86M, 0xFF}, {"Mb", kX86M, 1}, {"Mw", kX86M, 2}, {"Md", kX86M, 4}, {"Mq", kX86M, 8},
    {"Mo", kX86M, 16}, {"Mt", kX86M, 10}, {"My", kX86M, 0x100}, {"Mp", kX86FarMemory, 0},
    {"Ep", kX86FarMemory, 0}, {"Ma", kX86FarMemoryPair, 0},
    {"Qq", kX86Q, 8},  {"Nq", kX86Q, 8},  {"Wo", kX86W, 16}, {"Wq", kX86W, 8}, {"Wd", kX86W, 4},
    {"Uo", kX86W, 16},
    {"Gb", kX86G, 1},  {"Gw", kX86G, 2},  {"Gd", kX86G, 4},  {"Gv", kX86G, 0},  {"Gy", kX86G, 0x100},
    {"Rd", kX86R, 4},  {"Rc", kX86R, 0x200},
    {"Sw", kX86Sw, 0}, {"Pq", kX86P, 0},  {"Vo", kX86V, 0},  {"Cd", kX86Control, 0}, {"Dd", kX86Debug, 0},
    {"Td", kX86Test, 0}, {"ST", kX86St0, 0}, {"STi", kX86Sti, 0}, {"1", kX86One, 0},
    {"Ib", kX86Imm, 1}, {"Iw", kX86Imm, 2}, {"Iz", kX86Imm, 0}, {"Iv", kX86ImmFull, 0}, {"Ibs", kX86ImmSByte, 0},
    {"Xb", kX86StringSource, 1}, {"Xv", kX86StringSource, 0}, {"Yb", kX86StringDestination, 0x81},
    {"Yv", kX86StringDestination, 0x80}, {"Ob", kX86OffsetByte, 0}, {"Ov", kX86OffsetFull, 0},
    {"Jb", kX86JumpByte, 0}, {"Jz", kX86JumpFull, 0}, {"Ap", kX86FarPointer, 0},
    {"Zb", kX86OpcodeReg, 1}, {"Zv", kX86OpcodeReg, 0}, {"Zx", kX86StackReg, 0},
    {"AL", kX86Fixed, 0x100}, {"CL", kX86Fixed, 0x101}, {"AX", kX86Fixed, 0x200}, {"DX", kX86Fixed, 0x202},
    {"eAX", kX86Fixed, 0x000},
    {"ES", kX86Segment, 0}, {"CS", kX86Segment, 1}, {"SS", kX86Segment, 2}, {"DS", kX86Segment, 3},
    {"FS", kX86Segment, 4}, {"GS", kX86Segment, 5},
};

// Parses the spec text into decoder tables and owns all they point to. Entries hold raw pointers
// to mnemonics and sub-tables, so the builder must live as long as the tables are used; Tables()
// keeps the one instance. Fill, Sub and MakeTable call each other, since a spec can name a list
// whose specs name further lists.
class TableBuilder {
 public:
  // The order matters. Fill replaces a whole entry, so pointers added by hand must come after it;
  // an SSE group must be registered before a spec names it; and the ModRM flags come last because
  // they are worked out from the finished entries and their sub-tables.
  TableBuilder() {
    // Sized once and not grown later, so references to its entries stay valid while Fill recurses.
    main_.resize(512);
    for (uint32_t op = 0; op < 256; ++op) Fill(main_[op], kOneByte[op]);
    // Gives each two-byte opcode a printable (invalid) entry before the sparse map is laid over
    // it. The decoder can then index all 512 entries without a presence check.
    for (uint32_t op = 0; op < 256; ++op) Fill(main_[256 + op], "-");
    for (const auto& [op, spec] : kTwoByte) Fill(main_[256 + op], spec);
    for (const char* item : kPackedIntegerOps) {
      // The first two characters are the opcode in hex and the rest is the mnemonic: 60punpcklbw
      // becomes 0x60 and punpcklbw.
      const uint32_t op = static_cast<uint32_t>(std::stoul(std::string(item, 2), nullptr, 16));
      const std::string name = item + 2;
      // Without a prefix these work on MMX registers, with 66 on XMM registers; F2 and F3 have no
      // form. 0F FC C1 is paddb mm0, mm1, and 66 0F FC C1 is paddb xmm0, xmm1.
      MakeSse(name, {Own(name + " Pq,Qq"), Own(name + " Vo,Wo"), "-", "-"});
      // Sub finds this name because MakeSse has just registered it. In the opposite order the
      // lookup would fall through to kSubTables and throw.
      Fill(main_[256 + op], Own("%" + name));
    }
    for (const char* item : kSseArithmetic) {
      const uint32_t op = static_cast<uint32_t>(std::stoul(std::string(item, 2), nullptr, 16));
      const std::string name = item + 2;
      // The suffix and the memory width change together: ps and pd read 16 bytes, sd 8 and ss 4.
      // 58add gives addps, addpd, addsd and addss, in the slot order none, 66, F2, F3.
      MakeSse(name, {Own(name + "ps Vo,Wo"), Own(name + "pd Vo,Wo"), Own(name + "sd Vo,Wq"),
                     Own(name + "ss Vo,Wd")});
      Fill(main_[256 + op], Own("%" + name));
    }
    // The escapes' memory forms, then their register forms.
    for (uint32_t esc = 0; esc < 8; ++esc) {
      X86OpcodeEntry& entry = main_[0xD8 + esc];
      // The "!fpu" spec has already set the attribute of these entries. Only the memory forms hang
      // off them, indexed by reg; the decoder takes register forms from fpu_ instead.
      entry.pSubTable = MakeTable(Specs(kFpuMemory[esc], kFpuMemory[esc] + 8));
    }
    fpu_.resize(8 * 64);
    for (uint32_t esc = 0; esc < 8; ++esc) {
      for (uint32_t row = 0; row < 8; ++row) {
        const char* spec = kFpuRegisterRows[esc][row];
        for (uint32_t i = 0; i < 8; ++i) {
          // The index is built the way the decoder computes it from the escape byte and the low
          // six ModRM bits. D9 EE is escape 1, row 5, place 6: 64 + 40 + 6 = 110. An ordinary row
          // repeats one spec eight times, and the STi operand prints the register number from rm.
          Fill(fpu_[esc * 64 + row * 8 + i], spec[0] == '*' ? kFpuRows.at(spec + 1)[i] : spec);
        }
      }
    }
    now3d_.resize(256);
    // Any suffix byte can occur in the code, so all 256 entries are given (invalid) before the
    // known ones are set.
    for (uint32_t suffix = 0; suffix < 256; ++suffix) Fill(now3d_[suffix], "-");
    for (const auto& [suffix, name] : kNow3d) Fill(now3d_[suffix], Own(std::string(name) + " Pq,Qq"));
    // Taken after now3d_ has its final size; a later resize could move the storage and leave this
    // pointer dangling.
    main_[256 + 0x0F].pSubTable = now3d_.data();
    // The decoder needs this answer before it resolves sub-tables, because group selection itself
    // depends on ModRM. It is therefore worked out here once per opcode.
    for (uint32_t op = 0; op < 512; ++op) modRm_[op] = NeedsModRm(main_[op]) ? 1 : 0;
    for (uint32_t esc = 0; esc < 8; ++esc) modRm_[0xD8 + esc] = 1;
  }

  // Public because the accessor functions at the end of the file hand out their storage directly.
  // Nothing changes them after construction.
  std::vector<X86OpcodeEntry> main_, fpu_, now3d_;
  uint8_t modRm_[512] = {};

 private:
  // Keeps a string alive for the builder's lifetime and returns its text. Each string has its own
  // allocation because growing strings_ moves the elements; a short std::string held in the vector
  // directly could keep its characters inside the object, and earlier pointers would then break.
  const char* Own(std::string text) {
    strings_.push_back(std::make_unique<std::string>(std::move(text)));
    return strings_.back()->c_str();
  }

  // Registers a generated four-slot list under a name, so that a "%name" spec reaches it in the
  // same way as a list from kSubTables.
  void MakeSse(const std::string& name, const Specs& specs) { extra_[name] = MakeTable(specs); }

  // Returns the table for a list, building it on first request. Opcodes 80 and 82 both name g80
  // and so share one table. Generated lists in extra_ take precedence over lists of the same name
  // in kSubTables.
  const X86OpcodeEntry* Sub(const std::string& name) {
    if (auto it = extra_.find(name); it != extra_.end()) return it->second;
    // An unknown name makes at() throw std::out_of_range, so a misspelt reference shows on the
    // first use of the tables. The result is cached only after MakeTable returns, so a list that
    // led back to itself would recurse without end.
    return extra_[name] = MakeTable(kSubTables.at(name));
  }

  const X86OpcodeEntry* MakeTable(const Specs& specs) {
    // Stored before it is filled. Filling can build further tables and grow tables_, but that
    // moves only the owning pointers, not the array that the local pointer refers to.
    tables_.push_back(std::make_unique<X86OpcodeEntry[]>(specs.size()));
    X86OpcodeEntry* table = tables_.back().get();
    for (size_t i = 0; i < specs.size(); ++i) Fill(table[i], specs[i]);
    return table;
  }

  // Turns one spec into one entry. Whole-word specs are tested first, then the leading mark, and
  // what remains is a mnemonic with up to three operand codes. For example, "shld Ev,Gv,Ib"
  // becomes kX86E with 0, kX86G with 0 and kX86Imm with 1.
  void Fill(X86OpcodeEntry& entry, const char* spec) {
    // Starting from a complete (invalid) entry clears what an earlier Fill left, so the
    // constructor can lay one source over another. It also leaves operand slots that are not set
    // below at kX86None, which ends printing.
    entry = X86OpcodeEntry{"(invalid)", kX86Plain, {kX86None, kX86None, kX86None}, {0, 0, 0}, nullptr};
    const std::string text = spec;
    if (text == "-") return;
    if (text == "!err") {
      entry.pszMnemonic = "(error)";
      return;
    }
    if (text == "!fpu") {
      entry.pszMnemonic = "(error)";
      // The sub-table stays null here; the constructor attaches the memory forms afterwards.
      entry.uAttribute = kX86Fpu;
      return;
    }
    const char kind = text[0];
    if (kind == '@') {
      // The name is also output: the decoder prints it as a word before the mnemonic, and for @fs
      // and the other segments also inside memory operands. A new prefix needs its own case in the
      // decoder's switch as well, since the default there gives up and returns 0.
      entry.pszMnemonic = Own(text.substr(1));
      entry.uAttribute = kX86Prefix;
      return;
    }
    if (kind == '/' || kind == '|' || kind == '%') {
      // The decoder replaces this entry with one from its sub-table before it prints, so the
      // mnemonic is only a marker.
      entry.pszMnemonic = "(error)";
      entry.uAttribute = kind == '/' ? kX86Group : kind == '|' ? kX86ModSplit : kX86SsePrefix;
      entry.pSubTable = Sub(text.substr(1));
      return;
    }
    std::string rest = text;
    if (text.rfind("!3dnow", 0) == 0) {
      entry.uAttribute = kX86Now3d;
      entry.pszMnemonic = "(error)";
      // Drops the "!" so the operand codes after the blank can be parsed as usual. The mnemonic
      // comes from the table for the suffix byte.
      rest = text.substr(1);
    }
    const size_t blank = rest.find(' ');
    // Without a blank, substr takes the whole text, as for clts. A name with colons is stored
    // unsplit, because the operand size that picks the part is known only while decoding.
    if (entry.uAttribute == kX86Plain) entry.pszMnemonic = Own(rest.substr(0, blank));
    if (blank == std::string::npos) return;
    std::string operands = rest.substr(blank + 1);
    // An entry has room for three operands; codes after the third would be ignored.
    for (int k = 0; k < 3 && !operands.empty(); ++k) {
      const size_t comma = operands.find(',');
      const std::string code = operands.substr(0, comma);
      operands = comma == std::string::npos ? "" : operands.substr(comma + 1);
      // A code missing from kOperandCodes leaves its slot at kX86None. The decoder stops at the
      // first such slot, so that operand and those after it would not be printed; a new code has
      // to be added to the list before a spec uses it.
      for (const OperandCode& c : kOperandCodes) {
        if (c.code == code) {
          entry.aPrinters[k] = c.printer;
          entry.aArguments[k] = c.argument;
        }
      }
    }
  }

  // Tells whether a ModRM byte follows the opcode. The answer must match the instruction format
  // exactly, because a wrong flag shifts the immediates and the start of the next instruction.
  // Groups, splits and escapes qualify outright, since choosing among their entries already takes
  // reg, mod or the addressing bytes.
  static bool NeedsModRm(const X86OpcodeEntry& entry) {
    if (entry.uAttribute == kX86Group || entry.uAttribute == kX86ModSplit || entry.uAttribute == kX86Fpu ||
        entry.uAttribute == kX86Now3d) {
      return true;
    }
    if (entry.uAttribute == kX86SsePrefix) {
      for (int i = 0; i < 4; ++i) {
        // There is one flag per opcode, not per prefix, so a single form with ModRM is enough. 0F
        // 6C has only a 66 form, yet its ModRM byte is also consumed without the prefix. The
        // recursion covers slots that are themselves mod splits, such as the first slot of s12.
        if (NeedsModRm(entry.pSubTable[i])) return true;
      }
      return false;
    }
    // For a plain entry the operands decide. The printers listed take their register or address
    // from ModRM; the others use the opcode's low bits, a fixed register or bytes that follow. A
    // new printer that reads reg, rm or mod must be added to this list.
    for (uint32_t printer : entry.aPrinters) {
      switch (printer) {
        case kX86E: case kX86EStack: case kX86M: case kX86Q: case kX86W: case kX86G: case kX86R:
        case kX86Sw: case kX86P: case kX86V: case kX86Control: case kX86Debug: case kX86Test:
        case kX86FarMemory: case kX86FarMemoryPair:
          return true;
        default: break;
      }
    }
    return false;
  }

  // Owns the mnemonics that entries point to.
  std::vector<std::unique_ptr<std::string>> strings_;
  // Owns the sub-tables; entries and extra_ only borrow pointers to them.
  std::vector<std::unique_ptr<X86OpcodeEntry[]>> tables_;
  // Finished sub-tables by list name, both generated ones and those built from kSubTables.
  std::map<std::string, const X86OpcodeEntry*> extra_;
};

// The tables are built by the first call, and C++ makes that initialization run once even if
// threads arrive together. The std::map constants above are themselves constructed at program
// start, so a static initializer in another source file must not be the first caller.
const TableBuilder& Tables() {
  static const TableBuilder tables;
  return tables;
}

}  // namespace

// Two-byte opcodes start at index 256, so 0F AF is entry 256 + 0xAF.
const X86OpcodeEntry* X86MainTable() { return Tables().main_.data(); }
// Uses the same 512 indices as the main table, so one index serves both lookups.
const uint8_t* X86ModRmTable() { return Tables().modRm_; }
// Indexed by (escape - 0xD8) * 64 plus the low six ModRM bits; meant only for mod 3.
const X86OpcodeEntry* X86FpuRegisterTable() { return Tables().fpu_.data(); }
// Suffix bytes without an instruction give a printable (invalid) entry, not a null.
const X86OpcodeEntry* X86Now3dTable() { return Tables().now3d_.data(); }
