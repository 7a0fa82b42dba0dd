/*
 * Formats one message into a stack buffer and appends it to a log file that is opened on first
 * use.
 */
#include "common/debug_log.h"

#include <cstdarg>
#include <cstdio>

uint8_t g_bDebugLog = 0;

namespace {

constexpr const char* kDebugLogFileName = "kk2.txt";
constexpr size_t kDebugLineSize = 3000;

std::FILE* g_pDebugLogFile = nullptr;

}  // namespace

void WriteDebugLog(const char* format, ...) {
  if (!g_bDebugLog) return;
  char text[kDebugLineSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (g_pDebugLogFile == nullptr) g_pDebugLogFile = std::fopen(kDebugLogFileName, "a");
  if (g_pDebugLogFile == nullptr) return;
  std::fprintf(g_pDebugLogFile, "%s\n\r", text);
  // Flushing after each line keeps it in the file if the program dies later.
  std::fflush(g_pDebugLogFile);
}
