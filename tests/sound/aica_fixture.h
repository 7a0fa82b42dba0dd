// The sound chip as the machine has it: a real ARM7 object in g_pArm7, the
// real ASIC register block, an SH-4 whose frame cycles the test sets, 2 MB of
// sound RAM, and the mixer started by InitSound. The audio driver named here
// does not exist (unless a test names one), so the output fails to open and
// nothing drains the mixer behind the test's back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"
#include "sound/aica/aica_area.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "sound/sound_ram.h"

namespace sound_test {

constexpr uint32_t kIstext = 0x005F6904;

class AicaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", AudioDriver(), 1);
    cpu = std::make_unique<Sh4Cpu>();
    cpu->uFrameCycles = 0;
    g_pSh4Cpu = cpu.get();
    arm = std::make_unique<Arm7Cpu>();
    arm->Init();
    g_pArm7 = arm.get();
    for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
    g_uAicaSampleClock = 0;
    g_dAicaSampleAccum = 0;
    for (double& accum : g_adAicaTimerAccum) accum = 0;
    HWRegisters::SetDword(kIstext, 0);
    ASSERT_EQ(InitSound(), 0);
  }
  void TearDown() override {
    ShutdownSound();
    for (AicaChannel& ch : g_SoundMixer.channels.aChannels) ch.bActive = 0;
    g_pArm7 = nullptr;
    g_pSh4Cpu = nullptr;
  }

  virtual const char* AudioDriver() const { return "velorund-no-such-driver"; }

  static bool AicaInterruptRaised() { return HWRegisters::GetDword(kIstext) & 2; }

  SoundRam ram;
  std::unique_ptr<Sh4Cpu> cpu;
  std::unique_ptr<Arm7Cpu> arm;
};

}  // namespace sound_test
