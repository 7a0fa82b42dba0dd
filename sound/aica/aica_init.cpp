// Start and stop of the sound chip and its output.
#include <cstring>

#include "sound/aica/aica_area.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "sound/wave_output.h"

namespace {

constexpr uint32_t kSpeedSync = 1;

}  // namespace

int AICA::Init() {
  std::memset(g_AicaRegisterFile.aBytes, 0, sizeof g_AicaRegisterFile.aBytes);
  const uint32_t armTimerA = kAicaTimerABit;
  std::memcpy(g_AicaRegisterFile.aBytes + kAicaScieb, &armTimerA, 4);
  auto* output = new WaveOutput;
  output->Open();  // without a device the machine runs silent
  const int result = g_SoundMixer.Init(output, kSpeedSync);
  if (result == 0) output->SetSource(&g_SoundSource);
  return result;
}

int InitSound() { return AICA::Init(); }

void ShutdownSound() { g_SoundMixer.Shutdown(); }
