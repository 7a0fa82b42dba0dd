/* Tile-accelerator scenes for the end-to-end tests, chosen by SCENE at
 * build time:
 *   0  every polygon kind in one frame, rendered from the very first frame
 *      and every frame after: packed and float colours, twiddled, VQ and
 *      4-bit palette textures, punch-through, a translucent quad over an
 *      opaque one, a sprite, over a grey skip-1 background;
 *   1, 2, 3  one such render, then the SH-4 draws its own framebuffer at
 *      FB_R_SOF1 (the render's target) in RGB565, RGB0888, RGB555: top half
 *      one colour, bottom half another;
 *   4  one render, then an interlaced 640 x 240 RGB565 framebuffer (480
 *      lines of memory).
 * Opaque and punch-through lists go through the store queues, the
 * translucent list by channel-2 DMA. */
#include "ta_guest.h"

#define GE (6u << 29)                      /* ISP: depth compare greater or equal */
#define BLEND_HALF (4u << 29 | 5u << 26)   /* TSP: source alpha, inverse source alpha */
#define Z(n) (0x3F000000u + (n) * 0x10000u) /* a little above 0.5 */
#define FRAMEBUFFER 0x200000u

static TaList opaque, punch, translucent;

/* Video memory takes 16- and 32-bit stores: bytes go in as words. */
static void CopyWords(u32 offset, const u8* bytes, u32 size) {
  volatile u32* target = (volatile u32*)(VRAM64 + offset);
  for (u32 k = 0; k < size; k += 4)
    target[k / 4] = bytes[k] | bytes[k + 1] << 8 | bytes[k + 2] << 16 | (u32)bytes[k + 3] << 24;
}

static void Textures(void) {
  volatile u16* rgb565 = (volatile u16*)(VRAM64 + 0x10000);
  volatile u16* vq = (volatile u16*)(VRAM64 + 0x11000);
  static u8 indices[16], pal4[32];
  volatile u16* argb4444 = (volatile u16*)(VRAM64 + 0x13000);
  static const u16 quadrant[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0}; /* red green blue yellow */
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) {
      rgb565[Twiddle(x, y)] = quadrant[(y >= 4) * 2 + (x >= 4)];
      argb4444[Twiddle(x, y)] = x < 4 ? 0x3FFF : 0xFFFF;
    }
  /* VQ: code 0 magenta, code 1 cyan; 4 x 4 indices, right half 1. */
  for (u32 k = 0; k < 4; ++k) {
    vq[k] = 0xF81F;
    vq[4 + k] = 0x07FF;
  }
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x) indices[Twiddle(x, y)] = x >= 2;
  CopyWords(0x11000 + 2048, indices, sizeof indices);
  /* 4-bit palette: bank 1; index 1 on the left, 2 on the right. */
  for (u32 y = 0; y < 8; y += 2)
    for (u32 x = 0; x < 8; ++x) pal4[Twiddle(x, y) / 2] = x < 4 ? 0x11 : 0x22;
  CopyWords(0x12000, pal4, sizeof pal4);
  PVR(PAL_RAM_CTRL) = 3; /* ARGB8888 */
  PALETTE[17] = 0xFF808000;
  PALETTE[18] = 0xFF008080;
}

static void BuildLists(void) {
  opaque.count = punch.count = translucent.count = 0;
  /* Packed red; float green. */
  TaPolygon(&opaque, LIST_OPAQUE, 0, GE, 0, 0);
  TaQuad(&opaque, 20, 20, 120, 120, Z(1), 0xFFFF0000);
  TaFloatPolygon(&opaque, LIST_OPAQUE, GE);
  TaFloatVertex(&opaque, 140, 20, Z(1), F_ONE, F_0, F_ONE, F_0, 0);
  TaFloatVertex(&opaque, 240, 20, Z(1), F_ONE, F_0, F_ONE, F_0, 0);
  TaFloatVertex(&opaque, 140, 120, Z(1), F_ONE, F_0, F_ONE, F_0, 0);
  TaFloatVertex(&opaque, 240, 120, Z(1), F_ONE, F_0, F_ONE, F_0, 1);
  /* Textures, 8 x 8, point sampled, decal: 8 pixels a texel. */
  TaPolygon(&opaque, LIST_OPAQUE, 1, GE, 0, 1u << 27 | 0x10000 / 8);              /* 565 twiddled */
  TaQuad(&opaque, 260, 20, 324, 84, Z(1), 0xFFFFFFFF);
  TaPolygon(&opaque, LIST_OPAQUE, 1, GE, 0, 1u << 30 | 1u << 27 | 0x11000 / 8);    /* VQ 565 */
  TaQuad(&opaque, 340, 20, 404, 84, Z(1), 0xFFFFFFFF);
  TaPolygon(&opaque, LIST_OPAQUE, 1, GE, 0, 5u << 27 | 1u << 21 | 0x12000 / 8);    /* 4-bit palette, bank 1 */
  TaQuad(&opaque, 420, 20, 484, 84, Z(1), 0xFFFFFFFF);
  /* Opaque red under the translucent quad; a yellow sprite. */
  TaPolygon(&opaque, LIST_OPAQUE, 0, GE, 0, 0x40);
  TaQuad(&opaque, 200, 250, 400, 450, Z(1), 0xFFFF0000);
  TaSprite(&opaque, LIST_OPAQUE, GE, 0xFFFFFF00, 450, 300, 550, 400, Z(1));
  TaEndOfList(&opaque);
  /* Punch-through 4444: the left half's alpha 0x33 is under the reference. */
  TaPolygon(&punch, LIST_PUNCH_THROUGH, 1, GE, 0, 2u << 27 | 0x13000 / 8);
  TaQuad(&punch, 20, 140, 84, 204, Z(2), 0xFFFFFFFF);
  TaEndOfList(&punch);
  /* Half-transparent white over the red quad and the background. */
  TaPolygon(&translucent, LIST_TRANSLUCENT, 0, 0, BLEND_HALF, 0);
  TaQuad(&translucent, 100, 300, 300, 400, Z(3), 0x80FFFFFF);
  TaEndOfList(&translucent);
}

static void RenderFrame(void) {
  PVR(TA_LIST_INIT) = 0x80000000u;
  TaSendQueues(&opaque);
  TaSendQueues(&punch);
  TaSendDma(&translucent);
  PVR(PT_ALPHA_REF) = 0x80;
  PVR(STARTRENDER) = 1;
}

/* `lines` in FB_R_SIZE; 480 lines of memory either way (an interlaced
 * picture's 240 are its fields' lines). */
static __attribute__((unused)) void DrawFramebuffer(u32 depth, u32 lines, u32 top, u32 bottom) {
  const u32 bytes = depth == 3 ? 4 : 2;
  PVR(FB_R_CTRL) = depth << 2 | 1;
  PVR(FB_R_SIZE) = 1u << 20 | (lines - 1) << 10 | (640 * bytes / 4 - 1);
  lines = 480;
  for (u32 y = 0; y < lines; ++y) {
    const u32 color = y < lines / 2 ? top : bottom;
    volatile u8* line = VRAM32 + FRAMEBUFFER + y * 640 * bytes;
    for (u32 x = 0; x < 640; ++x) {
      if (bytes == 4)
        ((volatile u32*)line)[x] = color;
      else
        ((volatile u16*)line)[x] = (u16)color;
    }
  }
}

int main(void) {
  PVR(TA_ALLOC_CTRL) = 0x00010101; /* opaque, translucent, punch-through */
  PVR(FB_W_SOF1) = FRAMEBUFFER;
  PVR(FB_R_SOF1) = FRAMEBUFFER;
  PVR(FB_R_CTRL) = 1u << 2 | 1;
  Background(0x100000, 0xFF404040);
  Textures();
  BuildLists();
  RenderFrame();
#if SCENE == 0
  for (;;) {
    WaitVBlank();
    RenderFrame();
  }
#else
  WaitVBlank();
#if SCENE == 1
  DrawFramebuffer(1, 480, 0xF800, 0x07E0);
#elif SCENE == 2
  DrawFramebuffer(3, 480, 0x00336699, 0x00FF8000);
#elif SCENE == 3
  DrawFramebuffer(0, 480, 0x4210, 0x001F);
#elif SCENE == 4
  PVR(SPG_CONTROL) = 1u << 4;
  DrawFramebuffer(1, 240, 0xF800, 0x001F);
#endif
  for (;;) WaitVBlank();
#endif
  return 0;
}
