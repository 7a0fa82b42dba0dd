/* A guest that names two new 1024 x 1024 textures every frame: 4-bit
 * palette ones whose addresses in video memory step on by 8 bytes each time,
 * so that no two are the same texture. Its memory is never written after
 * the start, and holds zeros: every texel is palette entry 0, a green. Each
 * frame draws them as two quads side by side over a grey background. The
 * number of the last frame sent is kept at 0x8C0F0000 for the runner's
 * -dump. */
#include "ta_guest.h"

#define GE (6u << 29)            /* ISP: depth compare greater or equal */
#define Z1 0x3F010000u           /* a little above 0.5 */
#define SIZE_1024 (7u << 3 | 7u) /* TSP: 1024 texels each way */
#define PALETTE4 (5u << 27)      /* TCW: 4-bit palette, bank 0, twiddled */
#define TEXTURES 0x600000u       /* clear of the background and the framebuffer */
#define PER_FRAME 2u
#define FRAMEBUFFER 0x200000u
#define LAST_SENT (*(volatile u32*)0x8C0F0000u)

static TaList opaque;

int main(void) {
  PVR(TA_ALLOC_CTRL) = 0x00000001; /* opaque */
  PVR(FB_W_SOF1) = FRAMEBUFFER;
  PVR(FB_R_SOF1) = FRAMEBUFFER;
  PVR(FB_R_CTRL) = 1u << 2 | 1;
  PVR(PAL_RAM_CTRL) = 3; /* ARGB8888 */
  PALETTE[0] = 0xFF20A040;
  Background(0x100000, 0xFF404040);
  LAST_SENT = 0;
  u32 named = 0;
  for (u32 frame = 1;; ++frame) {
    WaitVBlank();
    opaque.count = 0;
    for (u32 k = 0; k < PER_FRAME; ++k, ++named) {
      TaPolygon(&opaque, LIST_OPAQUE, 1, GE, SIZE_1024, PALETTE4 | (TEXTURES / 8 + named));
      TaQuad(&opaque, 16 + 76 * k, 200, 76 + 76 * k, 260, Z1, 0xFFFFFFFF);
    }
    TaEndOfList(&opaque);
    PVR(TA_LIST_INIT) = 0x80000000u;
    TaSendQueues(&opaque);
    PVR(STARTRENDER) = 1;
    LAST_SENT = frame;
  }
  return 0;
}
