// When the flash and memory-card images reach their files. A guest that
// changes one gets it saved at the end of that frame, but never sooner than
// a second of host time after its last save: a game that writes 200 card
// blocks, or a guest that writes them for ever, costs the disk one save a
// second, not one a block. The saves while running are written by a thread
// of their own; the ones at exit are written before SaveFlash and SaveVmu
// return, after any that were still on their way.
#pragma once

#include <cstdio>
#include <cstdint>

// One image's changes and the time of its last save.
class SaveSchedule {
 public:
  static constexpr uint64_t kMinIntervalMs = 1000;

  void MarkChanged() { bChanged = true; }
  bool Changed() const { return bChanged; }
  // Whether a changed image is saved at a frame's end at `nowMs`.
  bool Due(uint64_t nowMs) const {
    return bChanged && (!bSavedBefore || nowMs - uLastSaveMs >= kMinIntervalMs);
  }
  void MarkSaved(uint64_t nowMs) {
    bChanged = false;
    bSavedBefore = true;
    uLastSaveMs = nowMs;
  }

 private:
  bool bChanged = false;
  bool bSavedBefore = false;
  uint64_t uLastSaveMs = 0;
};

// Opens an image's file for reading (null when it is missing or refused)
// and forgets the changes and saves of an earlier run.
std::FILE* OpenFlashFile();
std::FILE* OpenVmuFile();

// The guest changed the flash or the card.
void NoteFlashWritten();
void NoteVmuWritten();

// At the end of every emulated frame: hands each changed image that is due
// to the writer thread. The second form takes the host time, for tests.
void SaveChangedImages();
void SaveChangedImagesAt(uint64_t nowMs);

// Write the whole image now, after any save still on its way; nothing is
// written before the machine has its memories.
void SaveFlash();
void SaveVmu();

// Lets every save still on its way land, then ends the writer thread.
void FinishImageSaves();
