// The register block's side effects: the ARM7 reset bit, the read-backs,
// the interrupt registers and the voice words.
#include <gtest/gtest.h>

#include "aica_fixture.h"
#include "common/debug_log.h"
#include "frontend/settings.h"
#include "support/temp_dir.h"

namespace {

using namespace sound_test;

// Each voice's registers span 0x80 bytes, so voice 2's begin at 0x100.
constexpr uint32_t kSlot2 = 2 * 0x80;
constexpr uint32_t kKeyOn = 1u << 14;
constexpr uint32_t kLoop = 1u << 9;

// Only a change of the reset bit acts. The marker values put in uPC show whether a reset took
// place, since a reset zeroes it and a repeated write leaves it alone.
TEST_F(AicaTest, ArmResetEdges) {
  // The log is read back below by a bare file name, so the working directory has to be a scratch
  // one.
  TempWorkingDir dir;
  g_bDebugLog = 1;
  arm->uPC = 0x1234;
  AICA::WriteDword(kAicaArmReset, 0);  // already clear after Init: nothing
  EXPECT_FALSE(arm->bRunning);
  EXPECT_EQ(arm->uPC, 0x1234u);

  AICA::WriteDword(kAicaArmReset, 1);  // held: reset
  EXPECT_FALSE(arm->bRunning);
  EXPECT_EQ(arm->uPC, 0u);

  arm->uPC = 0x40;
  cpu->uFrameCycles = 123456;
  AICA::WriteWord(kAicaArmReset, 0);  // released: runs from where it is, clock stamped
  EXPECT_TRUE(arm->bRunning);
  EXPECT_EQ(arm->uPC, 0x40u);
  EXPECT_EQ(g_uAicaSampleClock, 123456u);

  AICA::WriteByte(kAicaArmReset, 1);
  EXPECT_EQ(arm->uPC, 0u);
  arm->uPC = 0x99;
  AICA::WriteDword(kAicaArmReset, 1);  // still held: no second reset
  EXPECT_EQ(arm->uPC, 0x99u);
  g_bDebugLog = 0;

  // The three 32-bit writes are logged even when they change nothing; the word and byte writes
  // leave no line.
  const std::vector<unsigned char> log = ReadFileBytes("kk2.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()),
            "WARNING_L1::AICA::WriteDword 0000 at 00002C00\n\r"
            "WARNING_L1::AICA::WriteDword 0001 at 00002C00\n\r"
            "WARNING_L1::AICA::WriteDword 0001 at 00002C00\n\r");
}

TEST_F(AicaTest, ArmResetWithoutAnArm7) {
  // With no processor to start or stop, releasing the reset bit must still stamp the sample clock.
  g_pArm7 = nullptr;
  cpu->uFrameCycles = 5000;
  AICA::WriteDword(kAicaArmReset, 1);
  AICA::WriteDword(kAicaArmReset, 0);
  EXPECT_EQ(g_uAicaSampleClock, 5000u);
}

TEST_F(AicaTest, CableTypeReadsBack) {
  const uint8_t saved = g_uCableType;
  g_uCableType = 2;
  AICA::WriteByte(kAicaArmReset, 1);
  // The cable type sits above the reset bit: 2 << 8 | 1 is 0x201.
  EXPECT_EQ(AICA::ReadDword(kAicaArmReset), 0x201u);
  EXPECT_EQ(AICA::ReadWord(kAicaArmReset), 0x201u);
  EXPECT_EQ(AICA::ReadByte(kAicaArmReset), 1u);
  EXPECT_EQ(AICA::ReadByte(kAicaArmReset + 1), 2u);
  g_uCableType = 0;
  // No register write came between, so the type is merged in at each read rather than stored with
  // the bit.
  EXPECT_EQ(AICA::ReadDword(kAicaArmReset), 1u);
  g_uCableType = saved;
}

TEST_F(AicaTest, MonitoredVoicePositionReadsBack) {
  AicaChannel& ch = g_SoundMixer.channels.aChannels[5];
  ch.uPos = 0x12345;
  // 0xC500 >> 8 is 0xC5, and its low six bits give 5; the two bits above them must not affect the
  // choice.
  AICA::WriteDword(kAicaMonitorSelect, 0xC500);  // MSLC is bits 8-13: voice 5
  AICA::WriteDword(kAicaMonitorPosition, 0xFFFFFFFF);  // stored, never read back
  EXPECT_EQ(AICA::ReadDword(kAicaMonitorPosition), 0u) << "inactive";
  EXPECT_EQ(AICA::ReadWord(kAicaMonitorPosition), 0u);
  ch.bActive = 1;
  // Only the low 16 bits of the position show, so 0x12345 reads as 0x2345.
  EXPECT_EQ(AICA::ReadDword(kAicaMonitorPosition), 0x2345u);
  EXPECT_EQ(AICA::ReadWord(kAicaMonitorPosition), 0x2345u);
  EXPECT_EQ(AICA::ReadByte(kAicaMonitorPosition), 0x45u);
  EXPECT_EQ(AICA::ReadByte(kAicaMonitorPosition + 1), 0x23u);
}

TEST_F(AicaTest, InterruptRequestsTowardsTheSh4) {
  AICA::WriteDword(kAicaMcipd, 0x20);  // not enabled
  EXPECT_FALSE(AicaInterruptRaised());
  AICA::WriteDword(kAicaMcieb, 0x60);
  // 0x160 holds 0x100, 0x40 and 0x20, of which the enable mask 0x60 lets the last two through.
  AICA::WriteDword(kAicaMcipd, 0x160);
  EXPECT_TRUE(AicaInterruptRaised());
  EXPECT_EQ(AICA::ReadDword(kAicaMcipd), 0x160u) << "kept as written";

  // Ones written here clear the matching pending bits and leave the others: 0x160 without 0x20 is
  // 0x140, and 0x140 & 0x60 is still nonzero.
  AICA::WriteDword(kAicaMcire, 0x20);
  EXPECT_EQ(AICA::ReadDword(kAicaMcipd), 0x140u);
  EXPECT_TRUE(AicaInterruptRaised()) << "timer A still pending and enabled";
  AICA::WriteWord(kAicaMcire, 0x40);
  EXPECT_EQ(AICA::ReadDword(kAicaMcipd), 0x100u);
  EXPECT_FALSE(AicaInterruptRaised()) << "only a disabled bit is left";
}

TEST_F(AicaTest, ScireClearsArmRequests) {
  AICA::WriteDword(kAicaScipd, 0x1C0);
  AICA::WriteByte(kAicaScire, 0x40);
  EXPECT_EQ(AICA::ReadDword(kAicaScipd), 0x180u);
}

class AicaVoiceTest : public AicaTest {
 protected:
  // Voice 2: PCM8 at SA 0x12345 (bit 6 of the high word ignored), loop
  // 10-300, OCT 1, TL 1, DIPAN 0x08.
  void Program(uint32_t control = kKeyOn | kLoop | 1u << 7 | 0x41) {
    AICA::WriteDword(kSlot2 + 0x04, 0x2345);
    AICA::WriteDword(kSlot2 + 0x08, 10);
    AICA::WriteDword(kSlot2 + 0x0C, 300);
    AICA::WriteDword(kSlot2 + 0x18, 1u << 11);
    AICA::WriteDword(kSlot2 + 0x24, 0x08);
    AICA::WriteDword(kSlot2 + 0x28, 0x0100);
    // Control goes last so that the key-on finds the other fields in place. Its low bits 0x41
    // supply the high word of the address, where only bit 0 counts: 0x10000 | 0x2345.
    AICA::WriteDword(kSlot2, control);
  }
  AicaChannel& Voice() { return g_SoundMixer.channels.aChannels[2]; }
};

TEST_F(AicaVoiceTest, KeyOnTakesTheSlotsFields) {
  Program();
  const AicaChannel& ch = Voice();
  EXPECT_TRUE(ch.bActive);
  EXPECT_EQ(ch.uData, 0x12345u);
  EXPECT_EQ(ch.uFormat, E_AICA_PCM8);
  EXPECT_EQ(ch.iLoopStart, 10);
  EXPECT_EQ(ch.uEnd, 300u);
  EXPECT_EQ(ch.uStep, 0x80000u);
  EXPECT_EQ(ch.uVolume, 243u);
  EXPECT_EQ(ch.uLeftGain, 16u);
  EXPECT_EQ(ch.uRightGain, 255u);

  Program(kKeyOn | 1u << 7 | 1);  // no LPCTL
  EXPECT_EQ(Voice().iLoopStart, kAicaNoLoop);
  // A word write is enough to stop the voice, because clearing the key-on bit changes the stored
  // value.
  AICA::WriteWord(kSlot2, 1u << 7 | 1);  // KYONB clear: stops at once
  EXPECT_FALSE(Voice().bActive);
}

TEST_F(AicaVoiceTest, OnlyChangedNarrowWritesRestart) {
  Program();
  // 50 is a marker: a restart would put the position back to 0.
  Voice().uPos = 50;
  AICA::WriteWord(kSlot2 + 0x04, 0x2345);  // same value
  EXPECT_EQ(Voice().uPos, 50u);
  // This is the high byte of the 0x2345 already stored, so nothing changes.
  AICA::WriteByte(kSlot2 + 0x05, 0x23);
  EXPECT_EQ(Voice().uPos, 50u);
  AICA::WriteDword(kSlot2 + 0x04, 0x2345);  // 32 bits: always
  EXPECT_EQ(Voice().uPos, 0u);
  Voice().uPos = 50;
  AICA::WriteWord(kSlot2 + 0x04, 0x2346);  // changed
  EXPECT_EQ(Voice().uPos, 0u);
  EXPECT_EQ(Voice().uData, 0x12346u);

  Voice().uPos = 50;
  AICA::WriteDword(kSlot2 + 0x02, 0xFFFF);  // stored, yet no voice word
  EXPECT_EQ(AICA::ReadWord(kSlot2 + 0x02), 0xFFFFu);
  EXPECT_EQ(Voice().uPos, 50u);
}

TEST_F(AicaVoiceTest, KeyOnWithoutAnEndLeavesTheVoice) {
  Program();
  Voice().uPos = 50;
  // With an end of 0 a key-on is ignored: a playing voice keeps its position, although a 32-bit
  // write would otherwise restart it, and a stopped one stays stopped.
  AICA::WriteDword(kSlot2 + 0x0C, 0);
  AICA::WriteDword(kSlot2, kKeyOn | kLoop | 1u << 7 | 1);
  EXPECT_TRUE(Voice().bActive);
  EXPECT_EQ(Voice().uPos, 50u);
  Voice().bActive = 0;
  AICA::WriteDword(kSlot2, kKeyOn | kLoop | 1u << 7 | 1);
  EXPECT_FALSE(Voice().bActive);
}

TEST_F(AicaVoiceTest, PitchPanAndLevelWords) {
  Program();
  // OCT is signed, so 15 means -1, two octaves below the OCT 1 set by Program: about a quarter of
  // 0x80000, which is 0x20000, less a small rounding difference.
  AICA::WriteWord(kSlot2 + 0x18, 15u << 11);
  EXPECT_EQ(Voice().uStep, 0x1FFFAu);
  // Bit 4 picks the side that is turned down. Program's 0x08 lowers the left to 16; 0x1F silences
  // the right and leaves the left full.
  AICA::WriteByte(kSlot2 + 0x24, 0x1F);
  EXPECT_EQ(Voice().uLeftGain, 255u);
  EXPECT_EQ(Voice().uRightGain, 0u);
  AICA::WriteByte(kSlot2 + 0x29, 0x80);
  EXPECT_EQ(Voice().uVolume, 1u);
  EXPECT_EQ(Voice().uPos, 0u);
  EXPECT_TRUE(Voice().bActive);
}

TEST_F(AicaTest, AccessesStayInsideTheBlock) {
  AICA::WriteDword(0xFFFC, 0x44332211);
  // Bytes AA and BB replace 33 and 44, while CC and DD fall past the end and are dropped.
  AICA::WriteDword(0xFFFE, 0xDDCCBBAA);  // only 0xFFFE-0xFFFF are stored
  EXPECT_EQ(AICA::ReadDword(0xFFFC), 0xBBAA2211u);
  // Bytes past the end read as zero, so the top byte here is 0.
  EXPECT_EQ(AICA::ReadDword(0xFFFD), 0xBBAA22u);
  EXPECT_EQ(AICA::ReadWord(0xFFFF), 0xBBu);
  EXPECT_EQ(AICA::ReadDword(0x10000), 0u);
  AICA::WriteDword(0x10000, 0x12345678);
  EXPECT_EQ(AICA::ReadByte(0x10000), 0u);
}

}  // namespace
