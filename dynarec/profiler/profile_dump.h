// Block profiler dumps: the compiled blocks with their SH-4 and x86-64
// listings, written to text files in the working directory. Nothing in
// the programs switches them on.
#pragma once

#include <cstdint>
#include <cstdio>

class Dynarec;
class Sh4Disassembler;
struct BlockRecord;
struct RegionInfo;

extern uint8_t g_bProfileDump;     // dumps enabled
extern uint32_t g_uTimeRefresh;    // printed in the summary; nothing writes it
extern uint8_t g_bProfileDumpRequest;  // the two request bytes of EnableProfileDumpOnRequest
extern uint8_t g_bProfileDumpRequestAllowed;

constexpr const char* kProfileDumpFile = "raw.bin";
constexpr const char* kProfileSummaryFile = "raw2.bin";
constexpr const char* kRegionDumpFile = "kk.txt";

// Appends one block of `dynarec` to the dump file while g_bProfileDump is set;
// `totalTime` 0 leaves out the cpu share.
void ProfileDumpBlock(Dynarec& dynarec, const BlockRecord* record, uint32_t totalTime);
// Every block of the record chain, then the summary sorted by time.
void ProfileDumpAll(Dynarec& dynarec);
// Closes and forgets the dump file (cache flushes, shut-down).
void ProfileDumpClose();
// Larger uTime first.
bool CompareRecordTime(const BlockRecord* a, const BlockRecord* b);
void DumpRegion(const RegionInfo* region, const Sh4Disassembler* disassembler);
// The x86-64 listing of `length` bytes of generated code.
void DumpX86Code(const uint8_t* code, uint32_t length, FILE* stream);
