// sh4run: runs SH-4 instruction sequences described in a JSON file on the
// interpreter and prints the final state of each as JSON.
//
//   sh4run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage,
// an unreadable file or results that could not be written.
#include "tools/case_file/case_file.h"
#include "tools/sh4run/case_json.h"

int main(int argc, char** argv) { return case_file::RunCaseFile<sh4run::Sh4Cases>(argc, argv); }
