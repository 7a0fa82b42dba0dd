/*
 * Gives the shared settings their start values: 100 percent speed, statistics on, others zero.
 */
#include "common/emulation_settings.h"

uint8_t g_uCableType = 0;
uint8_t g_bUseZWrite = 0;
uint8_t g_bUseAlphaTestZWrite = 0;
uint8_t g_bWireframe = 0;
uint8_t g_bShowStats = 1;
uint8_t g_bCapcomHack = 0;
uint32_t g_uSpeedPercent = kDefaultSpeedPercent;
uint8_t g_bBiosHle = 0;
