/*
 * Checks what the guest sees of the register block: plain storage, fixed and computed reads,
 * writes that start a device, and the drive registers that are forwarded. Reg and SetReg reach the
 * stored value directly, while the Read and Write calls go through the guest's path with its side
 * effects, so most tests set up with one and observe with the other. Device calls land in
 * rec_.calls by name and in order, and tests clear that list between steps to tie a call to the
 * access that caused it.
 */
#include <algorithm>
#include <cstring>

#include "asic_fixture.h"
#include "common/debug_log.h"
#include "dynarec/dynarec.h"
#include "host/repeated_message.h"
#include "machine/sh4/soft_reset.h"
#include "support/temp_dir.h"

namespace asic_test {
namespace {

using AsicRegisterTest = AsicTest;

TEST_F(AsicRegisterTest, InitClearsTheBlockAndStartsTheDevices) {
  SetReg(0x005F6C00, 0x12345678);
  SetReg(ISTNRM, 0xFFFFFFFF);
  // Cleared first, so that finding the hook below proves Init installed it.
  g_Sh4Links.ResetVideoTimingFlags = nullptr;
  HWRegisters::Init();
  EXPECT_EQ(Reg(0x005F6C00), 0u);
  EXPECT_EQ(Reg(ISTNRM), 0u);
  EXPECT_EQ(Reg(SPG_VBLANK_INT), 0x010E0014u);
  EXPECT_EQ(g_Sh4Links.ResetVideoTimingFlags, &ResetVideoTimingFlags);
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"renderer Init", "GDROM Init"}));

  rec_.calls.clear();
  HWRegisters::Tick();
  HWRegisters::Shutdown();
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"GDROM Tick", "GDROM Free", "renderer Shutdown"}));
  // Shutdown must put the default hook back, or the CPU side would keep calling into a block that
  // has been shut down.
  EXPECT_EQ(g_Sh4Links.ResetVideoTimingFlags, DefaultSh4Links().ResetVideoTimingFlags);
  HWRegisters::Init();  // the fixture shuts down again
}

TEST_F(AsicRegisterTest, PlainRegistersStoreAndReadBackThroughEveryMirror) {
  HWRegisters::WriteLong(0x005F6C04, 0x8C0A0000);  // SB_MDSTAR
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F6C04), 0x8C0A0000u);
  EXPECT_EQ(HWRegisters::ReadDword(0x805F6C04), 0x8C0A0000u);
  // Bytes are little-endian within a register: address ...05 is bits 8 to 15, so 0x8C0A0000
  // becomes 0x8C0A1100.
  HWRegisters::WriteByte(0xA05F6C05, 0x11);
  EXPECT_EQ(HWRegisters::ReadDword(0x005F6C04), 0x8C0A1100u);
  EXPECT_EQ(HWRegisters::GetByte(0x005F6C05), 0x11);
  // The field is masked, then shifted down: 0x8C0A1100 & 0xFF00 is 0x1100, and 0x1100 >> 8 is
  // 0x11.
  EXPECT_EQ(HWRegisters::GetField(0x005F6C04, 0x0000FF00, 8), 0x11u);
  EXPECT_EQ(HWRegisters::GetPointer(0xA05F6C04), g_AsicRegisterFile.aBytes + 0x6C04);
  EXPECT_EQ(HWRegisters::GetPaletteRam(), g_AsicRegisterFile.aBytes + 0x9000);
}

TEST_F(AsicRegisterTest, NarrowReadsAndWordWrites) {
  SetReg(ISTNRM, 0x00000008);
  EXPECT_EQ(HWRegisters::ReadByte(ISTNRM), 0xFFu);  // the block is not consulted
  EXPECT_EQ(HWRegisters::ReadWord(ISTNRM), 0xFFFFu);
  EXPECT_EQ(HWRegisters::ReadDword(ISTNRM), 0x00000008u);

  SetReg(0x005F6C00, 0x11223344);
  HWRegisters::WriteWord(0x005F6C00, 0xBEEF);  // dropped, not stored
  EXPECT_EQ(Reg(0x005F6C00), 0x11223344u);
  EXPECT_TRUE(rec_.calls.empty());
}

TEST_F(AsicRegisterTest, RegistersWithFixedOrComputedReads) {
  struct Case {
    uint32_t address;
    uint32_t stored;
    uint32_t read;
  };
  // These counts feed the last two rows: 0x00100000 - 8 * 3 reads as 0x000FFFE8, going down from
  // its base, and 0x00200000 + 32 * 5 reads as 0x002000A0, going up.
  rec_.polygonCount = 3;
  rec_.vertexCount = 5;
  SetReg(TA_OL_BASE, 0x00100000);
  SetReg(TA_ISP_BASE, 0x00200000);
  const Case cases[] = {
      {SB_TFREM, 0, 8},
      {SB_SBREV, 0, 0x0B},
      {SB_MDST, 1, 0},
      {PVR_ID, 0, 0x17FD11DB},
      {PVR_REVISION, 0, 0x11},
      {TA_LIST_INIT, 0x80000000, 0},
      {TA_NEXT_OPB, 0, 0x00100000 - 8 * 3},
      {TA_ITP_CURRENT, 0, 0x00200000 + 32 * 5},
  };
  for (const Case& c : cases) {
    SetReg(c.address, c.stored);
    EXPECT_EQ(HWRegisters::ReadDword(c.address), c.read) << std::hex << c.address;
  }
  // Each read flips the value, starting from 0, so one extra read before this loop would shift the
  // whole sequence.
  for (uint32_t expected : {0u, 1u, 0u, 1u}) EXPECT_EQ(HWRegisters::ReadDword(SB_FFST), expected);
}

TEST_F(AsicRegisterTest, PagesOutsideTheBlockHaveNoStorage) {
  // The whole file is kept for comparison because an address cut to its low 16 bits would alias a
  // real register: 0x00600000 would hit the block's first one.
  const AsicRegisterFile before = g_AsicRegisterFile;
  // Two of the addresses sit directly before and after the block. Long reads there give 0, but
  // byte and word reads give all ones.
  for (uint32_t address : {0x00400000u, 0x005EFFFCu, 0x00600000u, 0xA06FFFFCu}) {
    HWRegisters::WriteLong(address, 0xFFFFFFFF);
    HWRegisters::WriteByte(address, 0xFF);
    EXPECT_EQ(HWRegisters::ReadDword(address), 0u);
    EXPECT_EQ(HWRegisters::ReadWord(address), 0xFFFFu);
    EXPECT_EQ(HWRegisters::ReadByte(address), 0xFFu);
    EXPECT_EQ(HWRegisters::GetPointer(address), nullptr);
    EXPECT_EQ(HWRegisters::GetField(address, 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(HWRegisters::GetDword(address), 0u);
  }
  EXPECT_EQ(std::memcmp(&before, &g_AsicRegisterFile, sizeof before), 0);
}

// The file is a static array: a wide access spilling past its end would show
// under AddressSanitizer, and its value would be wrong here.
TEST_F(AsicRegisterTest, WideAccessesAtTheBlockEndStayInside) {
  // Four bytes from offset 0xFFFD would reach 0x10000, one past the end. Such accesses move down
  // to 0xFFFC instead, so all three addresses share the last register.
  for (uint32_t address : {0x005FFFFDu, 0x005FFFFEu, 0x005FFFFFu}) {
    std::memset(g_AsicRegisterFile.aBytes + 0xFFFC, 0, 4);
    HWRegisters::WriteLong(address, 0xA1B2C3D4);
    EXPECT_EQ(HWRegisters::ReadDword(address), 0xA1B2C3D4u);
    EXPECT_EQ(HWRegisters::GetDword(0x005FFFFC), 0xA1B2C3D4u);
    HWRegisters::SetDword(address, 0x01020304);
    EXPECT_EQ(HWRegisters::GetField(address, 0xFF000000, 24), 0x01u);
    EXPECT_EQ(HWRegisters::GetPointer(address), g_AsicRegisterFile.aBytes + 0xFFFC);
    EXPECT_EQ(HWRegisters::ReadWord(address), 0xFFFFu);
    HWRegisters::WriteWord(address, 0);
  }
}

TEST_F(AsicRegisterTest, WritesThatStartSomething) {
  struct Case {
    uint32_t address;
    uint32_t value;
    const char* call;  // null: nothing is called
  };
  // The trigger differs by register: PVR_SOFTRESET looks at bit 0, so 2 does nothing; TA_LIST_INIT
  // looks at bit 31, so 0x7FFFFFFF does nothing; FB_R_SOF1 and TA_LIST_CONT act even on 0.
  const Case cases[] = {
      {PVR_SOFTRESET, 1, "SoftReset"},      {PVR_SOFTRESET, 2, nullptr},
      {STARTRENDER, 0x10, "StartRender"},   {STARTRENDER, 0, nullptr},
      {FB_R_SOF1, 0, "SetFbReadAddress"},   {TA_LIST_INIT, 0x80000000, "ListInit"},
      {TA_LIST_INIT, 0x7FFFFFFF, nullptr},  {TA_LIST_CONT, 0, "ListCont"},
      {SB_MDST, 1, "RunMapleDma"},          {SB_MDST, 0, nullptr},
      {SB_GDST, 1, "ReadDma"},              {SB_GDST, 0, nullptr},
      {SB_GDEN, 1, "ReadDma"},              {SB_GDEN, 0, nullptr},  // no staged read
      {SB_SDST, 1, "ShowMessage"},          {SB_SDST, 0, nullptr},
      {0x005F6C00, 1, nullptr},
  };
  for (const Case& c : cases) {
    rec_.calls.clear();
    HWRegisters::WriteLong(c.address, c.value);
    // Reg is needed here, since a guest read of TA_LIST_INIT or SB_MDST gives 0 whatever is
    // stored.
    EXPECT_EQ(Reg(c.address), c.value) << "the value is stored first";
    if (c.call == nullptr) {
      EXPECT_TRUE(rec_.calls.empty()) << std::hex << c.address << " " << c.value;
    } else {
      EXPECT_EQ(rec_.calls, std::vector<std::string>{c.call}) << std::hex << c.address;
    }
  }
  // The recorder keeps the text of the last box, which here comes from the SB_SDST row.
  EXPECT_EQ(rec_.message, "ormild");
  EXPECT_EQ(rec_.caption, "sort dma");
  EXPECT_EQ(rec_.messageIcon, host::MessageIcon::kNone);
}

// A guest that starts sort DMA in a loop sees the box once; the rest are
// counted for the line at exit.
TEST_F(AsicRegisterTest, SortDmaInALoopShowsOneBox) {
  for (int k = 0; k < 1000; ++k) HWRegisters::WriteLong(SB_SDST, 1);
  EXPECT_EQ(std::count(rec_.calls.begin(), rec_.calls.end(), "ShowMessage"), 1);
  EXPECT_EQ(host::RepeatedMessageCounts(), "sort dma: 999 more times\n");
}

TEST_F(AsicRegisterTest, ClearingTheDriveEnableAbortsOnlyAStagedRead) {
  // The same write with no read staged calls nothing, as the table in WritesThatStartSomething
  // shows.
  rec_.stagedReadPending = true;
  HWRegisters::WriteLong(SB_GDEN, 0);
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"AbortStagedRead"});
}

TEST_F(AsicRegisterTest, OnlyTheKeyRequestsASoftReset) {
  // 0x17611 holds the key in its low 16 bits, so this row proves that the full 32-bit value is
  // compared.
  for (uint32_t value : {0x7610u, 0x17611u, 0u}) HWRegisters::WriteLong(SB_SFRES, value);
  EXPECT_FALSE(IsSh4ResetPending());
  HWRegisters::WriteLong(0xA05F6890, 0x7611);
  EXPECT_TRUE(IsSh4ResetPending());
  EXPECT_EQ(Reg(ISTNRM), 0u) << "the reset leaves the block alone";
}

TEST_F(AsicRegisterTest, TheTaskFileAndDataPortForwardToTheDrive) {
  struct Register {
    uint32_t address;
    const char* read;
    const char* write;
  };
  // One address serves two drive registers, chosen by direction: 0x005F709C reads the status but
  // writes the command.
  const Register registers[] = {
      {0x005F7018, "ReadAltStatus", "WriteDeviceControl"},
      {0x005F7084, "ReadError", "WriteFeatures"},
      {0x005F7088, "ReadInterruptReason", "WriteSectorCount"},
      {0x005F708C, "ReadSectorNumber", "WriteSectorNumber"},
      {0x005F7090, "ReadByteCountLow", "WriteByteCountLow"},
      {0x005F7094, "ReadByteCountHigh", "WriteByteCountHigh"},
      {0x005F7098, "ReadDriveSelect", "WriteDriveSelect"},
      {0x005F709C, "ReadStatus", "WriteCommand"},
  };
  // Each row gets its own value, from 0x41 up, so a byte left from the previous register cannot
  // pass.
  uint8_t value = 0x40;
  for (const Register& r : registers) {
    rec_.calls.clear();
    rec_.taskFileValue = ++value;
    EXPECT_EQ(HWRegisters::ReadByte(r.address | 0xA0000000), value);
    HWRegisters::WriteByte(r.address, 0xA0);
    EXPECT_EQ(HWRegisters::GetByte(r.address), 0xA0) << "stored before the drive sees it";
    // The recorder writes the value in decimal: 0xA0 appears as 160.
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{r.read, std::string(r.write) + " 160"}));
    // Wider accesses are the block's own.
    rec_.calls.clear();
    HWRegisters::ReadDword(r.address);
    HWRegisters::ReadWord(r.address);
    EXPECT_TRUE(rec_.calls.empty());
  }

  rec_.calls.clear();
  rec_.dataWord = 0x1234;
  EXPECT_EQ(HWRegisters::ReadWord(0xA05F7080), 0x1234u);
  HWRegisters::WriteWord(0x005F7080, 0xBEEF);
  // The data port is forwarded for word accesses only. This byte read gives 0xFF and must not
  // reach the drive, so the list below holds just the two word calls, with 0xBEEF recorded as
  // 48879.
  EXPECT_EQ(HWRegisters::ReadByte(0x005F7080), 0xFFu);
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"ReadDataWord", "WriteDataWord 48879"}));
}

TEST_F(AsicRegisterTest, AccessesAreReportedToTheDebugLog) {
  // The log goes to kk2.txt in the working directory, so the test runs in a temporary one.
  TempWorkingDir dir;
  cpu_->PC = 0x8C0012AC;
  rec_.dataWord = 0xBEEF;
  g_bDebugLog = 1;
  HWRegisters::WriteLong(0xA05F6C04, 0x0C001000);
  HWRegisters::ReadByte(0x005F6900);
  HWRegisters::ReadWord(0x005F7080);
  g_bDebugLog = 0;
  HWRegisters::ReadByte(0x005F6904);  // the log is off again
  const std::vector<unsigned char> bytes = ReadFileBytes("kk2.txt");
  // The text is compared byte for byte, including the \n\r line ends and the mix of upper and
  // lower case hex. Addresses appear as the guest gave them, with the mirror bits kept, as in
  // A05F6C04.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "WARNING_L1::HWRegisters::WriteLong 0C001000 at A05F6C04 at 8C0012AC\n\r"
            "WARNING_L1::HWRegisters::ReadByte (ff)[005F6900] at 8c0012ac\n\r"
            "INFO::GDROM_DATA::ReadWord (beef)[005F7080] at 8c0012ac\n\r");
}

}  // namespace
}  // namespace asic_test
