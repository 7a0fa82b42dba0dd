// Stand-in until the sound chip is built: there is no output to open.
#include "sound/sound_output.h"

int InitSound() { return 0; }
void ShutdownSound() {}
