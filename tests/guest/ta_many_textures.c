/* A guest that names COUNT 1024 x 1024 4-bit palette textures in every
 * frame, the same ones each frame: texture k starts 8k bytes into one block
 * of video memory, so they overlap. The first 8 bytes of texture k (its
 * top-left 4 x 4 texels) hold index k % 16, and its control word selects
 * palette bank k / 16, so that texture k shows palette entry k and no other
 * texture does. Quad k, a cell of a 32-column grid of 20-pixel cells, maps
 * those texels only. The number of the last frame sent is kept at 0x8C0F0000
 * for the runner's -dump. */
#include "ta_guest.h"

#ifndef COUNT
#error COUNT: the textures named in each frame
#endif

#define GE (6u << 29)            /* ISP: depth compare greater or equal */
#define Z1 0x3F010000u           /* a little above 0.5 */
#define SIZE_1024 (7u << 3 | 7u) /* TSP: 1024 texels each way, point sampled */
#define PALETTE4 (5u << 27)      /* TCW: 4-bit palette, twiddled */
#define BANK_SHIFT 21            /* TCW: the 4-bit palette's bank of 16 */
#define TEXTURES 0x600000u       /* clear of the background and the framebuffer */
#define FRAMEBUFFER 0x200000u
#define COLUMNS 32u
#define CELL 20u
#define MARGIN 2u
#define UV_4_TEXELS 0x3B800000u  /* 4 / 1024 */
#define QUADS_PER_SEND 200u      /* five blocks each, within a TaList */
#define LAST_SENT (*(volatile u32*)0x8C0F0000u)

static TaList opaque;

/* Entry k of the palette: the colour the test expects in cell k. */
static u32 Colour(u32 k) { return 0xFF000000u | (k & 0x1Fu) << 19 | (k >> 5 & 0x1Fu) << 11 | 0x40u; }

static void Quad(TaList* l, u32 x0, u32 y0, u32 x1, u32 y1) {
  TaVertex(l, x0, y0, Z1, F_0, F_0, 0xFFFFFFFFu, 0);
  TaVertex(l, x1, y0, Z1, UV_4_TEXELS, F_0, 0xFFFFFFFFu, 0);
  TaVertex(l, x0, y1, Z1, F_0, UV_4_TEXELS, 0xFFFFFFFFu, 0);
  TaVertex(l, x1, y1, Z1, UV_4_TEXELS, UV_4_TEXELS, 0xFFFFFFFFu, 1);
}

int main(void) {
  PVR(TA_ALLOC_CTRL) = 0x00000001; /* opaque */
  PVR(FB_W_SOF1) = FRAMEBUFFER;
  PVR(FB_R_SOF1) = FRAMEBUFFER;
  PVR(FB_R_CTRL) = 1u << 2 | 1;
  PVR(PAL_RAM_CTRL) = 3; /* ARGB8888 */
  for (u32 k = 0; k < COUNT; ++k) {
    PALETTE[k] = Colour(k);
    const u32 texels = (k & 15u) * 0x11111111u;
    volatile u32* first = (volatile u32*)(VRAM64 + TEXTURES + 8u * k);
    first[0] = texels;
    first[1] = texels;
  }
  Background(0x100000, 0xFF404040);
  LAST_SENT = 0;
  for (u32 frame = 1;; ++frame) {
    WaitVBlank();
    PVR(TA_LIST_INIT) = 0x80000000u;
    opaque.count = 0;
    for (u32 k = 0; k < COUNT; ++k) {
      const u32 x = k % COLUMNS * CELL + MARGIN, y = k / COLUMNS * CELL + MARGIN;
      TaPolygon(&opaque, LIST_OPAQUE, 1, GE, SIZE_1024, PALETTE4 | (k >> 4) << BANK_SHIFT | (TEXTURES / 8 + k));
      Quad(&opaque, x, y, x + CELL - 2 * MARGIN, y + CELL - 2 * MARGIN);
      if (opaque.count >= QUADS_PER_SEND * 5) {
        TaSendQueues(&opaque);
        opaque.count = 0;
      }
    }
    TaEndOfList(&opaque);
    TaSendQueues(&opaque);
    PVR(STARTRENDER) = 1;
    LAST_SENT = frame;
  }
  return 0;
}
