// What velorund_headless and velorund_debug share around the machine they
// boot: the messages on standard error, the renderer, the input plug-in, the
// files they write.
// Lines carry the running program's name.
#pragma once

#include <string>

#include "host/message_box.h"
#include "tools/velorund_headless/headless_options.h"

// Termination signals recorded (SIGINT, SIGTERM, SIGHUP), a broken pipe
// failing its write instead of ending the runner, closed standard streams
// held, and message boxes printed: first thing in main.
void SetUpRunnerProcess();

// Keeps the joined command line in g_szCommandLine, which the start-up
// reads its boot options from; the reason it cannot (too long, a double
// quote without its pair), or empty.
std::string KeepRunnerCommandLine(int argc, char** argv);

// A message box's text on standard error: "<program>: <caption>: <text>".
void PrintRunnerMessage(const char* text, const char* caption, host::MessageIcon icon);

// The old renderer behind the hooks, as velorund_oldgfx has it, or the tile
// renderer, as velorund has it.
void BindRunnerRenderer(bool oldGfx);

// The plug-in beside the runner, as the program binds it, or the idle one
// when there is none; initialised with `window` (null without one).
bool BindRunnerInput(void* window);

// Writes the dump's range of system RAM to its file; false, with one line on
// standard error, when the range is not in RAM or the file is not written.
bool WriteRamDump(const DumpRequest& dump);
