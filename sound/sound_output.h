// The sound chip's start and stop as the front end calls them.
#pragma once

// Starts the sound chip and its output once per run; returns 0.
int InitSound();
// Closes the output at exit.
void ShutdownSound();
