#include "frontend/settings.h"

char g_szDrive[4] = "g:";
uint8_t g_uCableType = 0;
uint8_t g_bUseZWrite = 0;
uint8_t g_bUseAlphaTestZWrite = 0;
uint8_t g_bWireframe = 0;
uint8_t g_bShowStats = 1;
uint8_t g_bCapcomHack = 0;
uint32_t g_uSpeedPercent = kDefaultSpeedPercent;
uint32_t g_uPriorityClass = kPriorityNormal;
uint8_t g_bBiosHle = 0;

uint8_t g_bRunning = 0;
uint8_t g_bStarted = 0;
uint8_t g_bPaused = 0;
uint8_t g_bSettingsFound = 1;
char g_szCommandLine[kCommandLineSize] = "";
