#include "graphics/old_renderer/old_renderer_binding.h"

#include "dynarec/dynarec.h"
#include "graphics/render_device.h"
#include "graphics/renderer_hooks.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"

namespace {

uint32_t FrameCount() { return g_pSh4Cpu != nullptr ? g_pSh4Cpu->uFrameCount : 0; }

// Before the recompiler exists (Init runs while the machine is built) there
// is no guest word to put back.
void BeginHostCall() {
  if (g_pDynarec != nullptr) g_pDynarec->BeginHostCall();
}
void EndHostCall() {
  if (g_pDynarec != nullptr) g_pDynarec->EndHostCall();
}

}  // namespace

OldGfxRendererLinks MachineOldGfxRendererLinks() {
  return {{AsicRaiseInterrupt, HWRegisters::GetDword, FrameCount, &g_fMaxVertexW, OldGfxRenderer::Render},
          BeginHostCall, EndHostCall};
}

void BindOldGfxRenderer() {
  g_OldGfxRendererLinks = MachineOldGfxRendererLinks();
  g_RendererHooks = RendererHooksOf<OldGfxRenderer>();
}
