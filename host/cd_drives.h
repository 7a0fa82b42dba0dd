// CD drives by letter: the letters from 'd' on name /dev/sr0, /dev/sr1, ...
// in order, as drive letters name a machine's CD drives elsewhere.
#pragma once

#include <string>

namespace host {

constexpr char kFirstCdDriveLetter = 'd';

// The device of a drive letter (either case); empty for letters before 'd'
// and for anything that is not a letter.
std::string CdDevicePath(char letter);
// True when the letter's device exists and answers as a CD-ROM drive.
bool IsCdRomDrive(char letter);

}  // namespace host
