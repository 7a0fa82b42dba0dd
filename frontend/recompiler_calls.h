// The recompiler as the front end drives it: made last at start, one frame
// per main-loop turn, shut down at exit.
#pragma once

class Sh4Cpu;

// Dynarec::Init with the CPU, g_pDynarec, Dynarec::AfterInit.
void InitRecompiler(Sh4Cpu* cpu);
// Dynarec::RunFrame: one emulated frame.
void RunRecompilerFrame();
// Dynarec::Shutdown.
void ShutdownRecompiler();
