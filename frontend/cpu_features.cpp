/*
 * Folds CPUID answers into one word of feature flags, from the standard leaves first and the
 * extended ones second. The AMD-only tests at the end reuse the flags and signature gathered from
 * leaf 1, so that order must stay. The CPUID source is a parameter; DetectCpuFeatures passes the
 * host's.
 */
#include "frontend/cpu_features.h"

#include <cstring>

namespace {

constexpr uint32_t kExtendedBase = 0x80000000;

bool Bit(uint32_t value, int bit) { return (value >> bit) & 1; }

bool IsAmd(const host::CpuidRegisters& leaf0) {
  char vendor[12];
  // The vendor text lies in EBX, EDX, ECX order and has no terminating zero, hence memcmp.
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  return std::memcmp(vendor, "AuthenticAMD", sizeof vendor) == 0;
}

}  // namespace

uint32_t ComputeFeatureWord(CpuidFunction cpuid) {
  // CPUID always exists on x86-64, and so does SSE with the system's support.
  uint32_t word = kCpuFeatureCpuid;
  const host::CpuidRegisters leaf0 = cpuid(0);
  const bool amd = IsAmd(leaf0);
  host::CpuidRegisters leaf1{};
  // EAX is the highest standard leaf; at 0, leaf1 stays zeroed and the signature test below fails.
  if (leaf0.eax != 0) {
    word |= kCpuFeatureStandardLeaves;
    leaf1 = cpuid(1);
    if (Bit(leaf1.edx, 4)) word |= kCpuFeatureTsc;
    if (Bit(leaf1.edx, 23)) word |= kCpuFeatureMmx;
    if (Bit(leaf1.edx, 15)) word |= kCpuFeatureCmov;
    if (Bit(leaf1.edx, 12)) word |= kCpuFeatureMtrr;
    if (Bit(leaf1.edx, 25)) word |= kCpuFeatureMmxExt | kCpuFeatureSse;
  }
  if (cpuid(kExtendedBase).eax > kExtendedBase) {
    word |= kCpuFeatureExtendedLeaves;
    const uint32_t extended = cpuid(kExtendedBase + 1).edx;
    if (Bit(extended, 31)) word |= kCpuFeature3dNow;
    if (amd) {
      if (Bit(extended, 30)) word |= kCpuFeature3dNowExt;
      if (!(word & kCpuFeatureMmxExt) && Bit(extended, 22)) word |= kCpuFeatureMmxExt;
      const uint32_t signature = leaf1.eax & 0xFFF;
      // Family, model and stepping, one hex digit each: 0x58C passes, 0x580 and 0x612 do not.
      if (signature >= 0x588 && signature < 0x600) word |= kCpuFeatureAmdK6;
    }
  }
  return word;
}

uint32_t DetectCpuFeatures() { return ComputeFeatureWord(host::Cpuid); }
