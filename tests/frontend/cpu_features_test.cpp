/*
 * Checks the feature word that ComputeFeatureWord builds from CPUID answers. Each case loads its
 * leaves into a shared table, which FakeCpuid reads in place of the processor; the last test asks
 * the real host.
 */
#include "frontend/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// CPUID answers of a made-up processor; leaves not listed read as zero.
std::map<uint32_t, host::CpuidRegisters> g_leaves;

host::CpuidRegisters FakeCpuid(uint32_t leaf) {
  const auto it = g_leaves.find(leaf);
  return it == g_leaves.end() ? host::CpuidRegisters{} : it->second;
}

// CPUID spreads the vendor text over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel". EAX
// holds the highest standard leaf.
host::CpuidRegisters Vendor(uint32_t maxLeaf, const char* text) {
  host::CpuidRegisters leaf0{maxLeaf, 0, 0, 0};
  std::memcpy(&leaf0.ebx, text, 4);
  std::memcpy(&leaf0.edx, text + 4, 4);
  std::memcpy(&leaf0.ecx, text + 8, 4);
  return leaf0;
}

// EDX bits of leaf 1.
constexpr uint32_t kTsc = 1u << 4, kMtrr = 1u << 12, kCmov = 1u << 15, kMmx = 1u << 23,
                   kSse = 1u << 25;
// EDX bits of leaf 0x80000001.
constexpr uint32_t kAmdMmxExt = 1u << 22, k3dNowExt = 1u << 30, k3dNow = 1u << 31;

TEST(CpuFeaturesTest, FeatureWordFromCpuidTables) {
  struct Case {
    const char* name;
    std::map<uint32_t, host::CpuidRegisters> leaves;
    uint32_t expected;
  };
  // 0x2 needs a highest standard leaf of at least 1, and 0x4 an extended range reaching past
  // 0x80000000. The K6-2 row gets 0x200 from kAmdMmxExt alone, while 0x400 appears only with kSse.
  // On the Intel row k3dNowExt adds no 0x100.
  const Case cases[] = {
      {"no standard leaves", {{0, Vendor(0, "GenuineIntel")}}, 0x1},
      {"intel with sse",
       {{0, Vendor(2, "GenuineIntel")}, {1, {0x673, 0, 0, kTsc | kMtrr | kCmov | kMmx | kSse}}},
       0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x200 | 0x400 | 0x1000},
      {"intel with extended leaves",
       {{0, Vendor(2, "GenuineIntel")},
        {1, {0x6F6, 0, 0, kSse}},
        {0x80000000, {0x80000008, 0, 0, 0}},
        {0x80000001, {0, 0, 0, k3dNowExt | kAmdMmxExt}}},
       0x1 | 0x2 | 0x4 | 0x200 | 0x400},
      {"amd k6-2",
       {{0, Vendor(1, "AuthenticAMD")},
        {1, {0x58C, 0, 0, kTsc | kMmx}},
        {0x80000000, {0x80000005, 0, 0, 0}},
        {0x80000001, {0, 0, 0, k3dNow | kAmdMmxExt}}},
       0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80 | 0x200 | 0x800},
      {"amd athlon with sse",
       {{0, Vendor(1, "AuthenticAMD")},
        {1, {0x681, 0, 0, kSse}},
        {0x80000000, {0x80000008, 0, 0, 0}},
        {0x80000001, {0, 0, 0, k3dNow | k3dNowExt | kAmdMmxExt}}},
       0x1 | 0x2 | 0x4 | 0x80 | 0x100 | 0x200 | 0x400},
      {"extended range without leaves",
       {{0, Vendor(1, "AuthenticAMD")}, {1, {0x58C, 0, 0, 0}}, {0x80000000, {0x80000000, 0, 0, 0}}},
       0x1 | 0x2},
  };
  for (const Case& c : cases) {
    g_leaves = c.leaves;
    EXPECT_EQ(ComputeFeatureWord(FakeCpuid), c.expected) << c.name;
  }
}

// SSE belongs to the x86-64 baseline, so this holds on every such host.
TEST(CpuFeaturesTest, ThisHostHasSse) {
  EXPECT_TRUE(DetectCpuFeatures() & kCpuFeatureSse);
}

}  // namespace
