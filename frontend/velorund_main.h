// The program: settings, command line, CPU check, window, input plug-in,
// main loop and tear-down.
#pragma once

int VelorundMain(int argc, char** argv);
