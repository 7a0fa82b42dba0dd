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

// Whether a save is handed over whatever the time since the last.
enum class Urgency { kWhenDue, kNow };

void HandIfDue(SaveSchedule& schedule, host::SavedFile& file, const uint8_t* image,
               uint64_t nowMs, Urgency urgency) {
  if (image == nullptr) return;
  if (g_SaveWriter.TakeFailure(&file)) schedule.MarkFailed();
  const bool due = urgency == Urgency::kNow ? schedule.Changed() : schedule.Due(nowMs);
  if (!due) return;
  g_SaveWriter.Hand(&file, image);
  schedule.MarkSaved(nowMs);
}

void HandImages(uint64_t nowMs, Urgency urgency) {
  // Called from the emulation: keep the guest's SSE word away from the
  // host's threads and allocator.
  host::HostSseScope hostWord;
  HandIfDue(g_FlashSchedule, g_FlashSave, g_pFlash, nowMs, urgency);
  HandIfDue(g_VmuSchedule, g_VmuSave, g_pVmuImage, nowMs, urgency);
}

bool SaveNow(SaveSchedule& schedule, host::SavedFile& file, const uint8_t* image) {
  if (image == nullptr) return true;
  // An older image still on its way must not land after this one.
  g_SaveWriter.Wait();
  g_SaveWriter.TakeFailure(&file);
  const host::SaveOutcome outcome = file.Save(image);
  schedule.MarkSaved(host::MonotonicMilliseconds());
  if (outcome != host::SaveOutcome::kFailed) return true;
  schedule.MarkFailed();
  return false;
}

}  // namespace

std::FILE* OpenFlashFile() {
  g_FlashSchedule = SaveSchedule();
  g_SaveWriter.TakeFailure(&g_FlashSave);
  return g_FlashSave.Open();
}

std::FILE* OpenVmuFile() {
  g_VmuSchedule = SaveSchedule();
  g_SaveWriter.TakeFailure(&g_VmuSave);
  return g_VmuSave.Open();
}

void NoteFlashWritten() { g_FlashSchedule.MarkChanged(); }
void NoteVmuWritten() { g_VmuSchedule.MarkChanged(); }

void SaveChangedImages() { SaveChangedImagesAt(host::MonotonicMilliseconds()); }

void SaveChangedImagesAt(uint64_t nowMs) { HandImages(nowMs, Urgency::kWhenDue); }

void HandChangedImages() { HandImages(host::MonotonicMilliseconds(), Urgency::kNow); }

bool SaveFlash() { return SaveNow(g_FlashSchedule, g_FlashSave, g_pFlash); }
bool SaveVmu() { return SaveNow(g_VmuSchedule, g_VmuSave, g_pVmuImage); }

void FinishImageSaves() { g_SaveWriter.Stop(); }
