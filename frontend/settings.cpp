/*
 * Gives the front end's settings and run state their starting values.
 */
#include "frontend/settings.h"

char g_szDrive[4] = "g:";
uint32_t g_uPriorityClass = kPriorityNormal;

uint8_t g_bRunning = 0;
uint8_t g_bStarted = 0;
uint8_t g_bPaused = 0;
uint8_t g_bSettingsFound = 1;
char g_szCommandLine[kCommandLineSize] = "";
