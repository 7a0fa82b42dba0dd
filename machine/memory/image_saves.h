// When the flash and memory-card images reach their files. A guest that
// changes one gets it saved at the end of that frame, but never sooner than
// a second of host time after its last save: a game that writes 200 card
// blocks, or a guest that writes them for ever, costs the disk one save a
// second, not one a block. The saves while running are written by a thread
// of their own; one that fails leaves the image due, and it is tried again,
// at most once a second, until a save is written. Before a box opens (one
// may stay open for long) every changed image is handed over at once. The
// saves at exit are written before SaveFlash and SaveVmu return, after any
// that were still on their way.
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
  // The image was handed over to be written at `nowMs`.
  void MarkSaved(uint64_t nowMs) {
    bChanged = false;
    bSavedBefore = true;
    uLastSaveMs = nowMs;
  }
  // Its write failed: it is due again a second after it was handed over.
  void MarkFailed() { bChanged = true; }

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
// Hands every changed image to the writer thread now, due or not: nothing
// saves while a box is open.
void HandChangedImages();

// Write the whole image now, after any save still on its way; nothing is
// written before the machine has its memories. False when the write failed
// (a refused file, kept as the user left it, is no failure).
bool SaveFlash();
bool SaveVmu();

// Lets every save still on its way land, then ends the writer thread.
void FinishImageSaves();
