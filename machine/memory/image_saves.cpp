#include "machine/memory/image_saves.h"

#include "host/clock.h"
#include "host/save_writer.h"
#include "host/saved_file.h"
#include "host/sse_control.h"
#include "machine/memory/memory_map.h"

namespace {

// Each refused when what bears its name may not be written (a longer,
// read-only or irregular file).
host::SavedFile g_FlashSave{kFlashFileName, kFlashSize};
host::SavedFile g_VmuSave{kVmuFileName, kVmuImageSize};

SaveSchedule g_FlashSchedule;
SaveSchedule g_VmuSchedule;
host::SaveWriter g_SaveWriter;

void HandIfDue(SaveSchedule& schedule, host::SavedFile& file, const uint8_t* image,
               uint64_t nowMs) {
  if (image == nullptr || !schedule.Due(nowMs)) return;
  g_SaveWriter.Hand(&file, image);
  schedule.MarkSaved(nowMs);
}

void SaveNow(SaveSchedule& schedule, host::SavedFile& file, const uint8_t* image) {
  if (image == nullptr) return;
  // An older image still on its way must not land after this one.
  g_SaveWriter.Wait();
  file.Save(image);
  schedule.MarkSaved(host::MonotonicMilliseconds());
}

}  // namespace

std::FILE* OpenFlashFile() {
  g_FlashSchedule = SaveSchedule();
  return g_FlashSave.Open();
}

std::FILE* OpenVmuFile() {
  g_VmuSchedule = SaveSchedule();
  return g_VmuSave.Open();
}

void NoteFlashWritten() { g_FlashSchedule.MarkChanged(); }
void NoteVmuWritten() { g_VmuSchedule.MarkChanged(); }

void SaveChangedImages() {
  if (!g_FlashSchedule.Changed() && !g_VmuSchedule.Changed()) return;
  SaveChangedImagesAt(host::MonotonicMilliseconds());
}

void SaveChangedImagesAt(uint64_t nowMs) {
  // Called from the emulation: keep the guest's SSE word away from the
  // host's threads and allocator.
  host::HostSseScope hostWord;
  HandIfDue(g_FlashSchedule, g_FlashSave, g_pFlash, nowMs);
  HandIfDue(g_VmuSchedule, g_VmuSave, g_pVmuImage, nowMs);
}

void SaveFlash() { SaveNow(g_FlashSchedule, g_FlashSave, g_pFlash); }
void SaveVmu() { SaveNow(g_VmuSchedule, g_VmuSave, g_pVmuImage); }

void FinishImageSaves() { g_SaveWriter.Stop(); }
