/* The tile accelerator as a guest program drives it: registers, video
 * memory, parameters sent through the store queues or channel-2 DMA. Used by
 * the demo and the test scenes; no floating point (the code is built for an
 * SH-4 without FPU use), so floats are written as their bit patterns. */
#ifndef VELORUND_TA_GUEST_H
#define VELORUND_TA_GUEST_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define REG32(address) (*(volatile u32*)(address))
#define PVR(offset) REG32(0xA05F8000u + (offset))

enum {
  STARTRENDER = 0x14, PARAM_BASE = 0x20, FB_R_CTRL = 0x44, FB_R_SOF1 = 0x50, FB_R_SIZE = 0x5C,
  FB_W_SOF1 = 0x60, ISP_BACKGND_D = 0x88, ISP_BACKGND_T = 0x8C, SPG_CONTROL = 0xD0,
  PAL_RAM_CTRL = 0x108, PT_ALPHA_REF = 0x11C, TA_ALLOC_CTRL = 0x140, TA_LIST_INIT = 0x144,
};
#define ISTNRM REG32(0xA05F6900u)
#define VRAM32 ((volatile u8*)0xA5000000u)
#define VRAM64 ((volatile u8*)0xA4000000u)
#define PALETTE ((volatile u32*)0xA05F9000u)

enum { LIST_OPAQUE = 0, LIST_TRANSLUCENT = 2, LIST_PUNCH_THROUGH = 4 };

/* Float bit patterns. */
#define F_0 0x00000000u
#define F_HALF 0x3F000000u
#define F_ONE 0x3F800000u

/* The bits of the float equal to n, for 0 <= n < 2^24. */
static inline u32 FloatOf(u32 n) {
  if (n == 0) return 0;
  u32 e = 0;
  while ((n >> e) > 1) ++e;
  return (127 + e) << 23 | ((n << (23 - e)) & 0x7FFFFF);
}

/* Texel (x, y) of a twiddled square texture: y's bits even, x's odd. */
static inline u32 Twiddle(u32 x, u32 y) {
  u32 index = 0;
  for (u32 bit = 0; bit < 10; ++bit)
    index |= ((y >> bit) & 1) << (2 * bit) | ((x >> bit) & 1) << (2 * bit + 1);
  return index;
}

/* A parameter block being built. */
typedef struct { u32 w[8]; } __attribute__((aligned(32))) TaBlock;

/* The list in RAM, sent whole with TaSendQueues or TaSendDma. */
typedef struct {
  TaBlock blocks[1024];
  u32 count;
} TaList;

static inline TaBlock* TaAdd(TaList* list) {
  TaBlock* b = &list->blocks[list->count++];
  for (int k = 0; k < 8; ++k) b->w[k] = 0;
  return b;
}

static inline void TaPolygon(TaList* l, u32 listType, u32 textured, u32 isp, u32 tsp, u32 tcw) {
  TaBlock* b = TaAdd(l);
  b->w[0] = 0x80000000u | listType << 24 | textured << 3;
  b->w[1] = isp;
  b->w[2] = tsp;
  b->w[3] = tcw;
}

/* Float-colour header, untextured. */
static inline void TaFloatPolygon(TaList* l, u32 listType, u32 isp) {
  TaBlock* b = TaAdd(l);
  b->w[0] = 0x80000000u | listType << 24 | 1u << 4;
  b->w[1] = isp;
}

/* A packed-colour vertex; u and v are float bits. */
static inline void TaVertex(TaList* l, u32 x, u32 y, u32 z, u32 u, u32 v, u32 argb, int last) {
  TaBlock* b = TaAdd(l);
  b->w[0] = 0xE0000000u | (u32)(last != 0) << 28;
  b->w[1] = FloatOf(x);
  b->w[2] = FloatOf(y);
  b->w[3] = z;
  b->w[4] = u;
  b->w[5] = v;
  b->w[6] = argb;
}

static inline void TaFloatVertex(TaList* l, u32 x, u32 y, u32 z, u32 a, u32 r, u32 g, u32 bl, int last) {
  TaBlock* b = TaAdd(l);
  b->w[0] = 0xE0000000u | (u32)(last != 0) << 28;
  b->w[1] = FloatOf(x);
  b->w[2] = FloatOf(y);
  b->w[3] = z;
  b->w[4] = a;
  b->w[5] = r;
  b->w[6] = g;
  b->w[7] = bl;
}

/* An axis-aligned quad as one strip, texture (0,0)-(1,1). */
static inline void TaQuad(TaList* l, u32 x0, u32 y0, u32 x1, u32 y1, u32 z, u32 argb) {
  TaVertex(l, x0, y0, z, F_0, F_0, argb, 0);
  TaVertex(l, x1, y0, z, F_ONE, F_0, argb, 0);
  TaVertex(l, x0, y1, z, F_0, F_ONE, argb, 0);
  TaVertex(l, x1, y1, z, F_ONE, F_ONE, argb, 1);
}

/* An untextured sprite A B C D clockwise from the top left. */
static inline void TaSprite(TaList* l, u32 listType, u32 isp, u32 argb, u32 x0, u32 y0, u32 x1, u32 y1, u32 z) {
  TaBlock* h = TaAdd(l);
  h->w[0] = 0xA0000000u | listType << 24;
  h->w[1] = isp;
  h->w[4] = argb;
  TaBlock* a = TaAdd(l);
  a->w[0] = 0xF0000000u;
  a->w[1] = FloatOf(x0), a->w[2] = FloatOf(y0), a->w[3] = z;
  a->w[4] = FloatOf(x1), a->w[5] = FloatOf(y0), a->w[6] = z;
  a->w[7] = FloatOf(x1);
  TaBlock* c = TaAdd(l);
  c->w[0] = FloatOf(y1), c->w[1] = z, c->w[2] = FloatOf(x0), c->w[3] = FloatOf(y1);
}

static inline void TaEndOfList(TaList* l) { TaAdd(l); }

/* Through the store queues: QACR0/1 name the TA, PREF sends 32 bytes. */
static inline void TaSendQueues(const TaList* l) {
  REG32(0xFF000038u) = 0x10;
  REG32(0xFF00003Cu) = 0x10;
  for (u32 k = 0; k < l->count; ++k) {
    volatile u32* queue = (volatile u32*)(0xE0000000u + (k & 1) * 0x20);
    for (int w = 0; w < 8; ++w) queue[w] = l->blocks[k].w[w];
    __asm__ volatile("pref @%0" : : "r"(queue) : "memory");
  }
}

/* By channel-2 DMA into the TA input; waits for its end (ISTNRM bit 19). */
static inline void TaSendDma(const TaList* l) {
  REG32(0xFFA00020u) = (u32)l->blocks;   /* SAR2 */
  REG32(0xFFA00028u) = l->count;         /* DMATCR2: 32-byte units */
  REG32(0xFFA0002Cu) = 0x00001241;       /* CHCR2 */
  REG32(0xFFA00040u) = 0x00008201;       /* DMAOR */
  REG32(0xA05F6800u) = 0x10000000;       /* SB_C2DSTAT */
  REG32(0xA05F6804u) = l->count * 32;    /* SB_C2DLEN */
  REG32(0xA05F6808u) = 1;                /* SB_C2DST */
  while ((ISTNRM & (1u << 19)) == 0) {
  }
  ISTNRM = 1u << 19;
}

/* Waits for the next V-blank-in (ISTNRM bit 3). */
static inline void WaitVBlank(void) {
  ISTNRM = 1u << 3;
  while ((ISTNRM & (1u << 3)) == 0) {
  }
}

/* A skip-1 background record at `offset` of the 32-bit view filling the
 * screen in `argb`. */
static inline void Background(u32 offset, u32 argb) {
  volatile u32* r = (volatile u32*)(VRAM32 + offset);
  const u32 xy[3][2] = {{0, 0}, {640, 0}, {640, 480}};
  r[0] = 0;
  r[1] = 0;
  r[2] = 0;
  for (int k = 0; k < 3; ++k) {
    r[3 + 4 * k] = FloatOf(xy[k][0]);
    r[4 + 4 * k] = FloatOf(xy[k][1]);
    r[5 + 4 * k] = 0x38D1B717; /* 0.0001 */
    r[6 + 4 * k] = argb;
  }
  PVR(PARAM_BASE) = 0;
  PVR(ISP_BACKGND_T) = 1u << 24 | (offset / 4) << 3;
  PVR(ISP_BACKGND_D) = 0;
}

void* memset(void* d, int c, unsigned long n);
void* memcpy(void* d, const void* s, unsigned long n);

#endif
