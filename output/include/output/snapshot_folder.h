// The folder of --snap: NNNN.png for each snapshot and index.tsv listing them. Snapshots are
// written into a new folder beside the target, which takes the target's place only when the
// run completes, so a folder always holds one whole run: an older run's snapshots there are
// replaced as a whole, and a run that fails leaves the folder as it was.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

namespace pc {

class SnapshotFolder {
 public:
  SnapshotFolder() = default;
  SnapshotFolder(const SnapshotFolder&) = delete;
  SnapshotFolder& operator=(const SnapshotFolder&) = delete;
  ~SnapshotFolder() { abandon(); }

  // The target must be new, empty, or hold snapshots only (index.tsv and NNNN.png); its
  // missing parents are made. A relative `dir` is taken from the folder `base`.
  bool open(const std::string& dir, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return work_fd_ >= 0; }
  // The next NNNN.png and its index line (`why` took it). After a failed write no more are
  // written; the failure, one line naming the file, is what finish reports.
  void add(int width, int height, const uint8_t* pixels, const uint8_t palette[16][3],
           uint8_t bios_mode, uint64_t ms, const char* why);
  // Writes the index and puts the folder in the target's place; false, with one line, when
  // anything could not be written, and then the target is as it was.
  bool finish(std::string* error);
  // Drops the run's snapshots; the target stays as it was.
  void abandon();

 private:
  std::string dir_;   // the target, as given
  std::string work_;  // the folder written into, beside the target
  int base_ = AT_FDCWD;
  int work_fd_ = -1;
  bool replace_ = false;  // the target holds an older run
  int count_ = 0;
  std::string index_;
  std::string error_;  // the first failure
};

}  // namespace pc
