/* A guest that restarts one DMA in a loop as fast as it can, one build per
 * path (PATH_TA, PATH_YUV, PATH_G2 or PATH_MAPLE). Each round starts the
 * transfer, starts it again at once (a start while the transfer runs must
 * begin nothing), waits for its end interrupt, acknowledges it and counts.
 * The counts at 0x8C0F0000, for the runner's -dump:
 *   +0 transfers ended;
 *   +4 of them whose start register read 1 right after the start;
 *   +8 of them whose start register read 0 once the end interrupt was seen.
 * The data comes from RAM at 0x8C100000, zeros (end-of-list blocks for the
 * tile accelerator, a black picture for the converter, silence for the sound
 * RAM) or, for Maple, a list of block reads of the memory card. */
#include "ta_guest.h"

#define RESULTS ((volatile u32*)0x8C0F0000u)
#define SOURCE 0x8C100000u

#define CH2_DONE (1u << 19)
#define YUV_DONE (1u << 6)
#define G2_DONE (1u << 15)
#define MAPLE_DONE (1u << 12)

#define SAR2 REG32(0xFFA00020u)
#define DMATCR2 REG32(0xFFA00028u)
#define CHCR2 REG32(0xFFA0002Cu)
#define DMAOR REG32(0xFFA00040u)
#define SB_C2DSTAT REG32(0xA05F6800u)
#define SB_C2DLEN REG32(0xA05F6804u)
#define SB_C2DST REG32(0xA05F6808u)
#define TA_YUV_TEX_BASE REG32(0xA05F8148u)
#define TA_YUV_TEX_CTRL REG32(0xA05F814Cu)
#define SB_ADSTAG REG32(0xA05F7800u)
#define SB_ADSTAR REG32(0xA05F7804u)
#define SB_ADLEN REG32(0xA05F7808u)
#define SB_ADEN REG32(0xA05F7814u)
#define SB_ADST REG32(0xA05F7818u)
#define SB_MDSTAR REG32(0xA05F6C04u)
#define SB_MDST REG32(0xA05F6C18u)

#if defined(PATH_TA) || defined(PATH_YUV)
#ifdef PATH_TA
#define LENGTH 0x100000u                  /* 1 MB of tile-accelerator input */
#define DESTINATION 0x10000000u
#define END_BITS CH2_DONE
#else
#define LENGTH (64u * 64u * 384u)         /* a 1024 x 1024 picture: 64 x 64 macroblocks */
#define DESTINATION 0x10800000u
#define END_BITS (CH2_DONE | YUV_DONE)
#endif
static void Prepare(void) {
  TA_YUV_TEX_CTRL = 0x3F3F;
  TA_YUV_TEX_BASE = 0;
}
static void Start(void) {
  SAR2 = SOURCE;
  DMATCR2 = LENGTH / 32;
  CHCR2 = 0x00001241; /* incrementing source, 32-byte units, enabled */
  DMAOR = 0x00008201;
  SB_C2DSTAT = DESTINATION;
  SB_C2DLEN = LENGTH;
  SB_C2DST = 1;
}
#define START_REGISTER SB_C2DST

#elif defined(PATH_G2)
#define LENGTH 0x200000u                  /* 2 MB: all of sound RAM */
#define END_BITS G2_DONE
static void Prepare(void) {}
static void Start(void) {
  SB_ADSTAG = 0x00800000u;
  SB_ADSTAR = SOURCE;
  SB_ADLEN = LENGTH;
  SB_ADEN = 1;
  SB_ADST = 1;
}
#define START_REGISTER SB_ADST

#elif defined(PATH_MAPLE)
#define FRAMES 16u                        /* block reads of the card's block 0 */
#define REPLY 0x8C0E0000u
#define END_BITS MAPLE_DONE
static void Prepare(void) {
  volatile u32* list = (volatile u32*)SOURCE;
  for (u32 frame = 0; frame < FRAMES; ++frame, list += 5) {
    list[0] = 2 | (frame + 1 == FRAMES ? 0x80000000u : 0); /* port 0, two data words */
    list[1] = REPLY;
    list[2] = 0x0200010Bu; /* block read, to the card, from the host */
    list[3] = 0x02000000u; /* the storage function */
    list[4] = 0;           /* block 0 */
  }
}
static void Start(void) {
  SB_MDSTAR = SOURCE;
  SB_MDST = 1;
}
#define START_REGISTER SB_MDST

#else
#error "no path chosen"
#endif

int main(void) {
  RESULTS[0] = RESULTS[1] = RESULTS[2] = 0;
  Prepare();
  for (;;) {
    Start();
    const u32 busy = START_REGISTER & 1;
    START_REGISTER = 1;
    while ((ISTNRM & END_BITS) != END_BITS) {
    }
    ISTNRM = END_BITS;
    RESULTS[1] += busy;
    RESULTS[2] += (START_REGISTER & 1) == 0;
    RESULTS[0] += 1;
  }
  return 0;
}
