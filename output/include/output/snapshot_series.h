// --snap: the screen as shown, written as DIR/NNNN.png (0000, 0001, ...) and listed in
// DIR/index.tsv with its BIOS mode, the emulated milliseconds it was taken at, and what took
// it ("key", "flip", "mode", "every"). Snapshots are written into a new folder beside DIR,
// which takes DIR's place only when the run completes, so a folder always holds one whole
// run: an older run's snapshots there are replaced as a whole, and a run that fails leaves
// the folder as it was.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "machine/video_card.h"
#include "output/file_identity.h"

namespace pc {

class SnapshotSeries {
 public:
  SnapshotSeries() = default;
  SnapshotSeries(const SnapshotSeries&) = delete;
  SnapshotSeries& operator=(const SnapshotSeries&) = delete;
  ~SnapshotSeries() { abandon(); }

  // The target must be new, empty, or hold snapshots only (index.tsv and NNNN.png); its
  // missing parents are made. A relative `dir` is taken from the folder `base`.
  bool open(const std::string& dir, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return work_fd_ >= 0; }
  // The next NNNN.png, what `card` shows at emulated time `cycles`, and its index line
  // (`why` took it). After a failed write no more are written and the run goes on; the
  // failure, one line naming the file, is what finish reports.
  void take(const VideoCard& card, uint64_t cycles, const char* why);
  // Writes the index and puts the folder in the target's place; false, with one line, when
  // anything could not be written, and then the target is as it was.
  bool finish(std::string* error);
  // Drops the run's snapshots; the target stays as it was.
  void abandon();
  // A budget for the folder's bytes (0: none). The snapshot that would pass it is not kept,
  // and no more are taken; what came before is finished as any run's.
  void set_limit(uint64_t bytes) { limit_ = bytes; }
  uint64_t limit() const { return limit_; }
  bool limit_reached() const { return limit_reached_; }
  int count() const { return count_; }

 private:
  std::string shown_;  // the target, as given
  FileClaim claim_;    // the folder replaced: the target, or the folder its link names
  std::string work_;   // the folder written into, beside the target in the same folder
  int work_fd_ = -1;
  // The folder written into, by its descriptor: no other output may be put in it by a name
  // of the process's own (/proc/self/fd/N) and carried into the snapshot folder. Let go
  // while a snapshot or the index is written into it.
  FileClaim work_claim_;
  void claim_work();
  bool replace_ = false;  // the target holds an older run
  int count_ = 0;
  uint64_t bytes_ = 0;
  uint64_t limit_ = 0;
  bool limit_reached_ = false;
  std::string index_;
  std::string error_;  // the first failure
};

}  // namespace pc
