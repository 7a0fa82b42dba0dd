// Writes saved files on a thread of its own, so that a slow disk's flush
// never holds up the emulation. Each file keeps only its newest image: one
// handed over while an older one still waits replaces it, and images of one
// file land in the order they were handed over. A failed write is said as
// one of a spell (host/saved_file.h) and kept for the caller to ask about,
// so that it can hand the image again; asking never waits for a write.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "host/saved_file.h"

namespace host {

class SaveWriter {
 public:
  SaveWriter() = default;
  ~SaveWriter() { Stop(); }
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Copies the file's size in bytes from `data`; they are written soon.
  // The thread starts with the first image.
  void Hand(SavedFile* file, const void* data);
  // Whether a write of `file` has failed since the last call.
  bool TakeFailure(const SavedFile* file);
  // Returns once every image handed over has been written, or has failed.
  void Wait();
  // Waits, then ends the thread; the next Hand starts it again.
  void Stop();

 private:
  struct Pending {
    SavedFile* pFile;
    std::vector<uint8_t> image;
  };

  void Work();

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Pending> pending;  // at most one per file
  std::vector<const SavedFile*> failed;  // each file whose write failed, once
  bool bWriting = false;
  bool bStopping = false;
  std::thread worker;
};

}  // namespace host
