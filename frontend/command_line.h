// The command line kept for the option parser: the program's arguments
// joined with blanks, an argument holding a blank quoted the way the parser
// reads it.
#pragma once

#include <cstddef>

// Joins argv[1..] into `out` (`size` bytes with the terminating zero).
// False, with `out` empty, when the text does not fit.
bool JoinCommandLine(int argc, const char* const* argv, char* out, size_t size);

// Whether any argument asks for the usage: "-h", "--help" or "-help".
bool AsksForHelp(int argc, const char* const* argv);
