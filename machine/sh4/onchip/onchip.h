// Life cycle and tick of the SH-4 on-chip peripherals, driven by the memory
// map.
#pragma once

// Reset values of every on-chip module, and the interrupt controller's
// priorities wired to the CPU; called when the memory map is built and at
// each reset of the SH-4 (soft_reset.h).
void ResetOnChipPeripherals();
// Called when the memory map is shut down.
void ShutdownOnChipPeripherals();
// One timer-unit tick, from TickPeripherals.
void TmuTick();
