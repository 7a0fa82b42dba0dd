#include "sound/wave_output.h"

#include <algorithm>
#include <cstring>

WaveOutput::WaveOutput(std::unique_ptr<host::AudioDevice> device) : pDevice(std::move(device)) {}

WaveOutput::~WaveOutput() { Close(); }

int WaveOutput::Open() {
  if (bOpen) Close();
  bOpen = 1;
  pSource = nullptr;
  bClosing = false;
  pBuffers = new uint8_t[kWaveBuffers][kWaveBufferBytes]();
  uHead = 0;
  uHeadPlayed = 0;
  if (!pDevice || !pDevice->Open(WaveOutProc, this)) {
    delete[] pBuffers;
    pBuffers = nullptr;
    bOpen = 0;
    return 1;
  }
  return 0;
}

void WaveOutput::Close() {
  if (!bOpen) return;
  bClosing = true;
  pDevice->Close();
  // The callback has stopped: the ring can go.
  delete[] pBuffers;
  pBuffers = nullptr;
  bOpen = 0;
}

void WaveOutput::SetSource(SoundSource* source) {
  pSource = source;
  source->SetBlockFrames(441);
}

void WaveOutput::SetOption(uint32_t option) { uOption = option; }

void WaveOutput::WaveOutProc(void* instance, uint8_t* stream, int bytes) {
  static_cast<WaveOutput*>(instance)->Play(stream, bytes > 0 ? static_cast<uint32_t>(bytes) : 0);
}

// Audio thread: allocates nothing, logs nothing and calls no SDL; only the
// source's Fill takes the mixer's short locks.
void WaveOutput::Play(uint8_t* stream, uint32_t bytes) {
  if (bClosing) {
    std::memset(stream, 0, bytes);
    return;
  }
  while (bytes != 0) {
    uint8_t* buffer = pBuffers[uHead];
    const uint32_t n = std::min(bytes, kWaveBufferBytes - uHeadPlayed);
    std::memcpy(stream, buffer + uHeadPlayed, n);
    stream += n;
    bytes -= n;
    uHeadPlayed += n;
    if (uHeadPlayed == kWaveBufferBytes) {
      // A whole buffer played: refill it and queue it behind the others.
      SoundSource* source = pSource.load();
      if (source && !bClosing) source->Fill(buffer);
      uHead = (uHead + 1) % kWaveBuffers;
      uHeadPlayed = 0;
    }
  }
}
