/*
 * Passes file images from callers to one worker thread through a queue under a mutex. Hand queues
 * a copy and starts the thread if none runs, Work takes entries from the front and saves them with
 * the lock released, and Wait and Stop use the same condition variable. A failed file stays noted
 * until TakeFailure collects it.
 */
#include "host/save_writer.h"

#include <algorithm>

namespace host {

void SaveWriter::Hand(SavedFile* file, const void* data) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::lock_guard lock(mutex);
  auto same = std::find_if(pending.begin(), pending.end(),
                           [file](const Pending& entry) { return entry.pFile == file; });
  if (same != pending.end())
    same->image.assign(bytes, bytes + file->Size());
  else
    pending.push_back({file, std::vector<uint8_t>(bytes, bytes + file->Size())});
  if (!worker.joinable()) worker = std::thread(&SaveWriter::Work, this);
  changed.notify_all();
}

bool SaveWriter::TakeFailure(const SavedFile* file) {
  // The lock is never held across a write.
  std::lock_guard lock(mutex);
  const auto found = std::find(failed.begin(), failed.end(), file);
  if (found == failed.end()) return false;
  failed.erase(found);
  return true;
}

void SaveWriter::Wait() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return pending.empty() && !bWriting; });
}

void SaveWriter::Stop() {
  {
    std::unique_lock lock(mutex);
    if (!worker.joinable()) return;
    bStopping = true;
    changed.notify_all();
  }
  // Joined without the lock, which Work needs to finish the queue.
  worker.join();
  std::lock_guard lock(mutex);
  bStopping = false;
}

void SaveWriter::Work() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !pending.empty() || bStopping; });
    // What was handed over is written before the thread ends.
    if (pending.empty()) return;
    Pending next = std::move(pending.front());
    pending.erase(pending.begin());
    // The entry has left the queue but is not on disk yet; without this flag Wait would return too
    // early.
    bWriting = true;
    lock.unlock();
    const SaveOutcome outcome = next.pFile->Save(next.image.data(), SaveKind::kRetried);
    lock.lock();
    if (outcome == SaveOutcome::kFailed &&
        std::find(failed.begin(), failed.end(), next.pFile) == failed.end())
      failed.push_back(next.pFile);
    bWriting = false;
    changed.notify_all();
  }
}

}  // namespace host
