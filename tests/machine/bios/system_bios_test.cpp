// The boot-ROM calls by vector and selector, the flash calls, the GD-ROM
// request queue and the calls that write into guest memory.
#include <gtest/gtest.h>

#include "bios_fixture.h"
#include "common/emulation_settings.h"

namespace bios_test {
namespace {

// R0 holds kUnchanged before each call, so a row that expects kUnchanged shows that the call left
// R0 alone. For the GD-ROM vector two registers choose: R6 the group and R7 the function within
// it. R7 = 1 with R6 = 0xFFFFFFFF is the misc init and gives 0, while R7 = 1 with R6 = 0 is the
// request check and gives 2.
TEST_F(BiosTest, CallsDispatchByVectorAndSelector) {
  struct Case {
    const char* what;
    uint32_t vector, r4, r5, r6, r7;
    uint32_t r0;
  };
  constexpr uint32_t kOut = 0x8C020000;
  const Case cases[] = {
      {"sys info init", E_BIOS_SYS_INFO, 0, 0, 0, 0, 0},
      {"sys info 1", E_BIOS_SYS_INFO, 0, 0, 0, 1, 0},
      {"sys info icon", E_BIOS_SYS_INFO, 0, 0, 0, 2, 0},
      {"sys info id", E_BIOS_SYS_INFO, 0, 0, 0, 3, 0x8C000068},
      {"sys info 4", E_BIOS_SYS_INFO, 0, 0, 0, 4, kUnchanged},
      {"vector b4", E_BIOS_VECTOR_B4, 0, 0, 0, 0, kUnchanged},
      {"flash info", E_BIOS_FLASHROM, 2, kOut, 0, 0, 0},
      {"flash read", E_BIOS_FLASHROM, 0, kOut, 16, 1, 16},
      {"flash 2", E_BIOS_FLASHROM, 0, kOut, 16, 2, kUnchanged},
      {"misc init", E_BIOS_GDROM, 0, 0, kFailed, 1, 0},
      {"misc 0", E_BIOS_GDROM, 0, 0, kFailed, 0, kUnchanged},
      {"group 1", E_BIOS_GDROM, 22, 0, 1, 0, kUnchanged},
      {"send init", E_BIOS_GDROM, 22, 0, 0, 0, 0},
      {"check", E_BIOS_GDROM, 0, 0, 0, 1, 2},
      {"main loop", E_BIOS_GDROM, 0, 0, 0, 2, kUnchanged},
      {"gd init", E_BIOS_GDROM, 0, 0, 0, 3, kUnchanged},
      {"check drive", E_BIOS_GDROM, kOut, 0, 0, 4, 0},
      {"selector 5", E_BIOS_GDROM, kOut, 0, 0, 5, kUnchanged},
      {"sector mode", E_BIOS_GDROM, kOut, 0, 0, 10, 0},
      {"menu", E_BIOS_MENU, 0, 0, 0, 0, kUnchanged},
      {"vector 0", 0x8C000000, 0, 0, 0, 0, kUnchanged},
      {"vector ff", 0x8C0000FF, 0, 0, 0, 0, kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CallBios(c.vector, c.r4, c.r5, c.r6, c.r7), c.r0);
    // Calls that are not served must still return to PR, or the guest would run on into the
    // vectors.
    EXPECT_EQ(cpu_->PC, kReturn);
  }
}

// The reset vector is the exception: PC stays where CallBios put it instead of taking PR, and R0
// is left alone.
TEST_F(BiosTest, Vector4PassesTheBranchThrough) {
  EXPECT_EQ(CallBios(E_BIOS_RESET, 0, 0, 0, 0), kUnchanged);
  EXPECT_EQ(cpu_->PC, 0x8C000004u);
}

TEST_F(BiosTest, AReturnAddressOnAVectorIsNotServedAgain) {
  // The guest's PR holds the very vector it branched to. The CPU hands a
  // branch completed into the vectors to the calls; returning there must
  // not call again without end.
  g_bBiosHle = 1;
  // The calls have to be connected and switched on before SetPC, which is the step that reaches
  // them. BiosTest's TearDown undoes neither, so the test does so itself before its checks.
  SystemBIOS::Connect();
  cpu_->PR = E_BIOS_SYS_INFO;
  cpu_->SetR(7, 3);
  cpu_->bDelayPending = 1;
  cpu_->SetPC(E_BIOS_SYS_INFO);
  SystemBIOS::Disconnect();
  g_bBiosHle = 0;
  // PC would equal the vector whether or not the call ran, since PR holds the same address. Only
  // the id address in R0 shows that it was served.
  EXPECT_EQ(cpu_->PC, static_cast<uint32_t>(E_BIOS_SYS_INFO));
  EXPECT_EQ(cpu_->GetR(0), 0x8C000068u);
}

TEST_F(BiosTest, FlashInfoGivesEachPartition) {
  // Offset and size of each partition, by partition number and not by address. Together they cover
  // the 0x20000 bytes of flash without a gap or an overlap.
  const uint32_t partitions[][2] = {
      {0x1A000, 0x2000}, {0x18000, 0x2000}, {0x1C000, 0x4000}, {0x10000, 0x8000}, {0x00000, 0x10000}};
  for (uint32_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(CallBios(E_BIOS_FLASHROM, p, kScratch, 0, 0), 0u);
    EXPECT_EQ(Word(kScratch), partitions[p][0]);
    EXPECT_EQ(Word(kScratch + 4), partitions[p][1]);
  }
  // Overwrites the last partition's answer with known words, so that a failed call that still
  // wrote to kScratch would show.
  PutWords(kScratch, {1, 2});
  for (uint32_t bad : {5u, 0xFFFFFFFFu}) EXPECT_EQ(CallBios(E_BIOS_FLASHROM, bad, kScratch, 0, 0), kFailed);
  // A destination that is not wholly RAM gets nothing.
  PutWords(kRamEnd - 4, {7});
  // The first of the two result words would fit in the last four bytes of RAM and the second would
  // not. The 7 must survive, so the range is checked before the first write.
  EXPECT_EQ(CallBios(E_BIOS_FLASHROM, 0, kRamEnd - 4, 0, 0), kFailed);
  EXPECT_EQ(CallBios(E_BIOS_FLASHROM, 0, 0x005F6900, 0, 0), kFailed);
  EXPECT_EQ(Word(kScratch), 1u);
  EXPECT_EQ(Word(kRamEnd - 4), 7u);
}

TEST_F(BiosTest, FlashReadsStayInsideTheFlashAndRam) {
  struct Case {
    const char* what;
    uint32_t offset, count, destination;
    uint32_t r0;
  };
  // The wrapping rows defeat a plain 32-bit test of offset + count: 0x10 + 0xFFFFFFF8 gives 8 and
  // 0xFFFFFFF0 + 0x20 gives 0x10, both below the flash size of 0x20000. A count of zero at exactly
  // the end is still valid and returns 0.
  const Case cases[] = {
      {"the last 16 bytes", 0x1FFF0, 16, kScratch, 16},
      {"one byte past the end", 0x1FFF0, 17, kScratch, kFailed},
      {"a count that wraps the sum", 0x10, 0xFFFFFFF8, kScratch, kFailed},
      {"an offset that wraps the sum", 0xFFFFFFF0, 0x20, kScratch, kFailed},
      {"nothing at the end", 0x20000, 0, kScratch, 0},
      {"the whole image", 0, 0x20000, kScratch, 0x20000},
      {"a partition into RAM's last bytes", 0x1A000, 0x10, kRamEnd - 0x10, 0x10},
      {"past the end of RAM", 0x1A000, 0x20, kRamEnd - 0x10, kFailed},
      {"into the boot ROM", 0, 4, 0x00000000, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilled for each row, as an earlier row's copy would otherwise hide a stray write. The
    // sixteen bytes at the end of RAM catch a copy that is cut short at the boundary instead of
    // refused.
    std::memset(Host(kScratch), 0xEE, 0x20000);
    std::memset(Host(kRamEnd - 0x10), 0xEE, 0x10);
    EXPECT_EQ(CallBios(E_BIOS_FLASHROM, c.offset, c.destination, c.count, 1), c.r0);
    if (c.r0 == kFailed) {
      EXPECT_EQ(*Host(kScratch), 0xEE);
      EXPECT_EQ(*Host(kRamEnd - 0x10), 0xEE);
    } else if (c.count != 0) {
      EXPECT_EQ(std::memcmp(Host(c.destination), flash_ + c.offset, c.count), 0);
    }
  }
}

TEST_F(BiosTest, RequestIdsCountUpAndWrap) {
  EXPECT_EQ(Send(kBiosCmdInit, 0), 0u);
  EXPECT_EQ(Send(kBiosCmd30, 0), 1u);
  EXPECT_EQ(Send(99, 0), kFailed) << "unknown commands take no id";
  EXPECT_EQ(Send(0, 0), kFailed);
  EXPECT_EQ(Send(kBiosCmdInit2, 0), 2u);
  EXPECT_EQ(g_BiosRequests.size(), 3u);
  // Draws the ids straight from the counter, without queueing requests. The three sent above were
  // never checked, so the last Send reuses id 0 while the first request with that id is still
  // queued: the counter does not skip ids in use.
  for (uint32_t id = 3; id < 65536; ++id) ASSERT_EQ(SystemBIOS::NextRequestId(), id);
  EXPECT_EQ(Send(kBiosCmdInit, 0), 0u) << "after 65,535 the ids start again";
}

TEST_F(BiosTest, CheckCommandTakesTheFirstRequestWithItsId) {
  EXPECT_EQ(Send(kBiosCmdInit, 0), 0u);
  EXPECT_EQ(Send(kBiosCmdInit, 0), 1u);
  // The answer 2 is the same for a finished request and for an id that is not queued, so the
  // queue's size has to tell whether a request was removed. Id 1 goes although id 0 is ahead of
  // it.
  EXPECT_EQ(Check(1), 2u);
  EXPECT_EQ(g_BiosRequests.size(), 1u);
  EXPECT_EQ(g_BiosRequests.front().uId, 0u);
  EXPECT_EQ(Check(1), 2u) << "an id no longer queued";
  EXPECT_EQ(Check(12345), 2u) << "an id never issued";
  EXPECT_EQ(g_BiosRequests.size(), 1u);
}

TEST_F(BiosTest, PioReadPutsTheSectorsInRamBeforeTheCallReturns) {
  constexpr uint32_t kDest = 0x8C100000;
  PutWords(kParams, {160, 3, kDest});
  const uint32_t id = Send(kBiosCmdPioRead, kParams);
  EXPECT_EQ(id, 0u);
  // Checked before the guest asks for the request's status, which shows that Send itself does the
  // read. The disc begins at frame 150, so frame 160 is sector 10 of the image.
  ASSERT_EQ(disc_->reads.size(), 1u);
  EXPECT_EQ(disc_->reads[0].fad, 160);
  EXPECT_EQ(disc_->reads[0].count, 3);
  EXPECT_FALSE(disc_->reads[0].mode2);
  EXPECT_EQ(std::memcmp(Host(kDest), disc_->image.data() + 10 * kSectorSize, 3 * kSectorSize), 0);
  EXPECT_EQ(Check(id), 2u);
}

TEST_F(BiosTest, FailedOrMisplacedReadsAreReportedFailed) {
  struct Case {
    const char* what;
    std::vector<uint32_t> parameters;  // at kParams, or where `at` says
    uint32_t at;
    bool failReads;
    bool reachesDisc;
  };
  // A bad range is refused before the disc is asked. The wrapping count is 0x200001 sectors of
  // 2,048 bytes, or 0x100000800 bytes, which in 32 bits looks like a single sector. In the last
  // row only two of the three parameter words lie in RAM.
  const Case cases[] = {
      {"the disc read fails", {150, 1, 0x8C100000}, kParams, true, true},
      {"past the end of the disc", {150 + 60, 8, 0x8C100000}, kParams, false, true},
      {"destination not RAM", {150, 1, 0x04000000}, kParams, false, false},
      {"destination runs past RAM", {150, 2, kRamEnd - kSectorSize}, kParams, false, false},
      {"a count larger than RAM", {150, 0x80000, 0x8C000000}, kParams, false, false},
      {"a count that wraps 32 bits", {150, 0x200001, 0x8C100000}, kParams, false, false},
      {"parameters past RAM", {150, 1}, kRamEnd - 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disc_->reads.clear();
    disc_->failReads = c.failReads;
    // This fill must come before PutWords, because the last row keeps its parameters in the final
    // eight bytes of the same sector.
    std::memset(Host(kRamEnd - kSectorSize), 0xEE, kSectorSize);
    PutWords(c.at, c.parameters);
    const uint32_t id = Send(kBiosCmdPioRead, c.at);
    ASSERT_NE(id, kFailed) << "the request is accepted";
    EXPECT_EQ(disc_->reads.size(), c.reachesDisc ? 1u : 0u);
    EXPECT_EQ(*Host(kRamEnd - kSectorSize), 0xEE);
    // The failure is reported once. A second check finds no such id and answers 2, as if the
    // request had completed.
    EXPECT_EQ(Check(id), kFailed);
    EXPECT_EQ(Check(id), 2u) << "the request is gone once checked";
  }

  // With no disc source at all.
  g_pDiscSource = nullptr;
  PutWords(kParams, {150, 1, 0x8C100000});
  // The parameters are valid here, so only the absent source can cause the failure. Had Send
  // refused the command, Check would have been given an unknown id and answered 2.
  EXPECT_EQ(Check(Send(kBiosCmdPioRead, kParams)), kFailed);
  PutWords(kParams, {0, 0x8C100000});
  EXPECT_EQ(Check(Send(kBiosCmdGetToc2, kParams)), kFailed);
}

TEST_F(BiosTest, ARequestOfNoSectorsCompletes) {
  PutWords(kParams, {150, 0, 0x8C100000});
  EXPECT_EQ(Check(Send(kBiosCmdPioRead, kParams)), 2u);
}

TEST_F(BiosTest, GetToc2WritesTheHostOrderTable) {
  constexpr uint32_t kDest = 0x8C100000;
  CDrive::TDriveTOC expected;
  ASSERT_EQ(disc_->ReadTOC(&expected), 0);
  PutWords(kParams, {0, kDest});
  EXPECT_EQ(Check(Send(kBiosCmdGetToc2, kParams)), 2u);
  EXPECT_EQ(std::memcmp(Host(kDest), &expected, sizeof expected), 0);
  // A fixed value beside the comparison, so that a wrong word order shared by ReadTOC and the call
  // would still be caught: the top four bits are the control value 4 and the low 24 bits are 0x96,
  // frame 150.
  EXPECT_EQ(Word(kDest), 0x41000096u);

  struct Case {
    const char* what;
    uint32_t destination;
    bool failToc;
  };
  const Case cases[] = {
      {"the table cannot be read", kDest, true},
      {"destination not RAM", 0xA05F6900, false},
      {"destination runs past RAM", kRamEnd - 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disc_->failToc = c.failToc;
    // The successful call above left a full table here, so the marker is put back before each
    // failing row.
    std::memset(Host(kDest), 0xEE, sizeof expected);
    std::memset(Host(kRamEnd - 400), 0xEE, 400);
    PutWords(kParams, {0, c.destination});
    EXPECT_EQ(Check(Send(kBiosCmdGetToc2, kParams)), kFailed);
    EXPECT_EQ(*Host(kDest), 0xEE);
    EXPECT_EQ(*Host(kRamEnd - 400), 0xEE);
  }
}

TEST_F(BiosTest, CheckDriveAndSectorModeWriteTheirWords) {
  EXPECT_EQ(Gdrom(4, kScratch), 0u);
  EXPECT_EQ(Word(kScratch), 0x80u);
  EXPECT_EQ(Word(kScratch + 4), 0x80u);

  // A first word of 1 asks for the sector mode, and the three words after it receive the answer.
  // With 0 there, the call still returns 0 but writes no answer.
  PutWords(kScratch, {1, 0, 0, 0});
  EXPECT_EQ(Gdrom(10, kScratch), 0u);
  EXPECT_EQ(Word(kScratch + 4), 8192u);
  EXPECT_EQ(Word(kScratch + 8), 1024u);
  EXPECT_EQ(Word(kScratch + 12), 2048u);

  PutWords(kScratch, {0, 5, 6, 7});
  EXPECT_EQ(Gdrom(10, kScratch), 0u);
  EXPECT_EQ(Word(kScratch + 4), 5u) << "only a query is answered";

  // Blocks that do not lie wholly in RAM are left alone.
  PutWords(kRamEnd - 4, {1});
  // The result is 0 even when the block is refused, so only the untouched word shows it. Its value
  // 1 also makes the selector 10 call a query, which would otherwise write its answers past the
  // end of RAM.
  EXPECT_EQ(Gdrom(4, kRamEnd - 4), 0u);
  EXPECT_EQ(Gdrom(10, kRamEnd - 4), 0u);
  EXPECT_EQ(Word(kRamEnd - 4), 1u);
  EXPECT_EQ(Gdrom(4, 0x00000000), 0u);
}

}  // namespace
}  // namespace bios_test
