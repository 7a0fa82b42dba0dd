/* The Velorund demo: the project's name in opaque blocks over a background
 * plane, a twiddled checkerboard texture, a translucent panel, and a square
 * that controller 1's arrows move. Each frame reads the controller with a
 * Maple get-condition, sends the lists (opaque through the store queues,
 * translucent by channel-2 DMA), renders and waits for the V-blank. */
#include "ta_guest.h"

#define GE (6u << 29)
#define BLEND_HALF (4u << 29 | 5u << 26)
#define Z_BACK 0x3F000000u   /* 0.5 */
#define Z_FRONT 0x3F400000u  /* 0.75 */
#define Z_PANEL 0x3F800000u  /* 1.0 */
#define CELL 12
#define OBJECT 40
#define STEP 4

/* 5 x 5 letters, one row a byte, bit 4 the left column. */
static const u8 kLetters[8][5] = {
    {0x11, 0x11, 0x11, 0x0A, 0x04}, /* V */
    {0x1F, 0x10, 0x1E, 0x10, 0x1F}, /* E */
    {0x10, 0x10, 0x10, 0x10, 0x1F}, /* L */
    {0x0E, 0x11, 0x11, 0x11, 0x0E}, /* O */
    {0x1E, 0x11, 0x1E, 0x12, 0x11}, /* R */
    {0x11, 0x11, 0x11, 0x11, 0x0E}, /* U */
    {0x11, 0x19, 0x15, 0x13, 0x11}, /* N */
    {0x1E, 0x11, 0x11, 0x11, 0x1E}, /* D */
};

static TaList opaque, translucent;

/* Maple: one get-condition of port 0's controller, reply in `reply`. */
static u32 mapleList[4] __attribute__((aligned(32)));
static u32 reply[8] __attribute__((aligned(32)));

static u32 ReadButtons(void) {
  mapleList[0] = 0x80000001u;          /* last frame, port 0, one data word */
  mapleList[1] = (u32)reply;
  mapleList[2] = 0x01002009u;          /* get condition, to the controller */
  mapleList[3] = 0x01000000u;          /* the controller function */
  reply[0] = 0;
  REG32(0xA05F6C04u) = (u32)mapleList; /* SB_MDSTAR */
  REG32(0xA05F6C18u) = 1;                            /* SB_MDST */
  while ((ISTNRM & (1u << 12)) == 0) {
  }
  ISTNRM = 1u << 12;
  if (reply[0] == 0xFFFFFFFFu) return 0xFFFF;
  return ((volatile u32*)reply)[2] & 0xFFFF; /* active low */
}

static void Checkerboard(void) {
  volatile u16* texels = (volatile u16*)(VRAM64 + 0x10000);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) texels[Twiddle(x, y)] = ((x ^ y) & 1) ? 0x07FF : 0xF81F;
}

static u32 objectAt; /* the square's blocks close the opaque list */

/* Built once: only the square moves. */
static void BuildLists(void) {
  opaque.count = translucent.count = 0;
  TaPolygon(&opaque, LIST_OPAQUE, 0, GE, 0, 0);
  for (u32 letter = 0; letter < 8; ++letter)
    for (u32 row = 0; row < 5; ++row)
      for (u32 column = 0; column < 5; ++column) {
        if ((kLetters[letter][row] & (0x10 >> column)) == 0) continue;
        const u32 x = 38 + letter * 6 * CELL + column * CELL, y = 60 + row * CELL;
        TaQuad(&opaque, x, y, x + CELL, y + CELL, Z_BACK, 0xFFFF8000);
      }
  TaPolygon(&opaque, LIST_OPAQUE, 1, GE, 0, 1u << 27 | 0x10000 / 8);
  TaQuad(&opaque, 40, 200, 168, 328, Z_BACK, 0xFFFFFFFF);
  objectAt = opaque.count;
  TaPolygon(&translucent, LIST_TRANSLUCENT, 0, 0, BLEND_HALF, 0);
  TaQuad(&translucent, 0, 380, 640, 460, Z_PANEL, 0x80000000);
  TaEndOfList(&translucent);
}

static void PlaceObject(u32 x, u32 y) {
  opaque.count = objectAt;
  TaSprite(&opaque, LIST_OPAQUE, GE, 0xFFFFFF40, x, y, x + OBJECT, y + OBJECT, Z_FRONT);
  TaEndOfList(&opaque);
}

int main(void) {
  PVR(TA_ALLOC_CTRL) = 0x00000101; /* opaque and translucent lists */
  PVR(FB_W_SOF1) = 0x200000;
  PVR(FB_R_SOF1) = 0x200000;
  PVR(FB_R_CTRL) = 1u << 2 | 1;
  Background(0x100000, 0xFF102040);
  Checkerboard();
  BuildLists();
  u32 x = 300, y = 250;
  for (;;) {
    const u32 buttons = ReadButtons();
    if ((buttons & 0x80) == 0 && x + OBJECT + STEP <= 640) x += STEP; /* Right */
    if ((buttons & 0x40) == 0 && x >= STEP) x -= STEP;               /* Left */
    if ((buttons & 0x20) == 0 && y + OBJECT + STEP <= 480) y += STEP; /* Down */
    if ((buttons & 0x10) == 0 && y >= STEP) y -= STEP;               /* Up */
    PlaceObject(x, y);
    PVR(TA_LIST_INIT) = 0x80000000u;
    TaSendQueues(&opaque);
    TaSendDma(&translucent);
    PVR(STARTRENDER) = 1;
    WaitVBlank();
  }
  return 0;
}
