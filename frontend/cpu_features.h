// The host processor's feature word, built from CPUID.
#pragma once

#include <cstdint>

#include "host/process.h"

enum CpuFeature : uint32_t {
  kCpuFeatureCpuid = 0x1,
  kCpuFeatureStandardLeaves = 0x2,
  kCpuFeatureExtendedLeaves = 0x4,
  kCpuFeatureTsc = 0x10,
  kCpuFeatureMmx = 0x20,
  kCpuFeatureCmov = 0x40,
  kCpuFeature3dNow = 0x80,
  kCpuFeature3dNowExt = 0x100,
  kCpuFeatureMmxExt = 0x200,  // SSE, or AMD's MMX extensions
  kCpuFeatureSse = 0x400,
  kCpuFeatureAmdK6 = 0x800,   // AMD family/model/stepping 0x588-0x5FF
  kCpuFeatureMtrr = 0x1000,
};

using CpuidFunction = host::CpuidRegisters (*)(uint32_t leaf);

uint32_t ComputeFeatureWord(CpuidFunction cpuid);
uint32_t DetectCpuFeatures();
