// arm7run: runs ARM7 instruction sequences (ARM or Thumb state) described
// in a JSON file on the interpreter and prints the final state of each as
// JSON.
//
//   arm7run cases.json     (or "-" for standard input)
//
// Exit status: 0 done, 1 bad input (the message names the case), 2 usage,
// an unreadable file or results that could not be written.
#include "tools/arm7run/case_json.h"
#include "tools/case_file/case_file.h"

int main(int argc, char** argv) { return case_file::RunCaseFile<arm7run::Arm7Cases>(argc, argv); }
