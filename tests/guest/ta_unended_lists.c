/* A guest that enables the opaque and the opaque modifier-volume lists in
 * TA_ALLOC_CTRL but only ever sends the opaque one, then writes STARTRENDER:
 * its list sets never complete. Every frame has a picture of its own: after
 * the frame's V-blank-in, a quad whose colour holds the frame's number (the
 * V-blanks seen: red its low byte, green its high byte, blue 0xC0) over a
 * grey background. The number of the last frame sent is kept at 0x8C0F0000
 * for the runner's -dump. */
#include "ta_guest.h"

#define GE (6u << 29)    /* ISP: depth compare greater or equal */
#define Z1 0x3F010000u   /* a little above 0.5 */
#define FRAMEBUFFER 0x200000u
#define LAST_SENT (*(volatile u32*)0x8C0F0000u)

static TaList opaque;

static u32 Colour(u32 frame) { return 0xFF0000C0u | (frame & 0xFF) << 16 | ((frame >> 8) & 0xFF) << 8; }

int main(void) {
  PVR(TA_ALLOC_CTRL) = 0x00000011; /* opaque and opaque modifier volumes */
  PVR(FB_W_SOF1) = FRAMEBUFFER;
  PVR(FB_R_SOF1) = FRAMEBUFFER;
  PVR(FB_R_CTRL) = 1u << 2 | 1;
  Background(0x100000, 0xFF404040);
  LAST_SENT = 0;
  for (u32 frame = 1;; ++frame) {
    WaitVBlank();
    opaque.count = 0;
    TaPolygon(&opaque, LIST_OPAQUE, 0, GE, 0, 0);
    TaQuad(&opaque, 64, 64, 576, 416, Z1, Colour(frame));
    TaEndOfList(&opaque);
    PVR(TA_LIST_INIT) = 0x80000000u;
    TaSendQueues(&opaque);
    PVR(STARTRENDER) = 1;
    LAST_SENT = frame;
  }
  return 0;
}
