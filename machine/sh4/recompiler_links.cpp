/*
 * Starts the recompiler links on functions that do nothing, so the machine can call them before a
 * recompiler exists.
 */
#include "machine/sh4/recompiler_links.h"

namespace {

void Nothing() {}
void KeepRange(uint32_t, uint32_t) {}

const RecompilerLinks kStandIn = {
    .RequestReset = Nothing,
    .InvalidateRange = KeepRange,
    .BeginHostCall = Nothing,
    .EndHostCall = Nothing,
};

}  // namespace

RecompilerLinks g_RecompilerLinks = kStandIn;

const RecompilerLinks& StandInRecompilerLinks() { return kStandIn; }
