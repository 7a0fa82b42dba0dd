// The input plug-in of a run without one: no device, controllers at rest.
#pragma once

// Points the program's plug-in entry points at the idle controller.
void BindIdleInput();
