// The debugger tests start the machine, and with it the sound: they play to
// SDL's silent driver unless the caller chose one. A test's environment in
// CTest holds one variable here, so it is set in the test program instead.
#include <cstdlib>

namespace {

const int kAudioDriverSet = setenv("SDL_AUDIODRIVER", "dummy", 0);

}  // namespace
