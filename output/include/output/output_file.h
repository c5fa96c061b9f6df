// Output files that never destroy what was there: the path is followed to its real place
// (links, dangling ones too, and the system's names under /dev and /proc), checked against
// every input and every other output the process holds, and the bytes go to a temporary
// file beside the real target, which is renamed over it only once complete; a failed or
// abandoned output leaves the target as it was and no partial file. A FIFO, a pipe, a
// terminal or another device is written in place as a stream, as nothing can be renamed
// over it; one that nothing reads is refused at once rather than waited on.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "output/file_identity.h"

namespace pc {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // A relative `path` is taken from the folder `base` (a descriptor; AT_FDCWD: the working
  // folder). False, with one line naming the file in `error`, when it cannot be made or is
  // an input or another output of the process.
  bool open(const std::string& path, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return stream_ != nullptr; }
  // Written in place, in order: it cannot be sought in nor renamed over.
  bool is_stream() const { return stream_ != nullptr && temporary_.empty(); }
  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // False once any write has failed; the failure is reported by commit.
  bool write(const void* data, size_t bytes);
  // Flushes, closes and renames into place; false, with one line in `error`, when any
  // write failed, and then the temporary file is gone.
  bool commit(std::string* error);
  // Drops the output: the temporary file is removed, the target stays as it was.
  void abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;       // the target, as given
  FileClaim claim_;        // where it really leads, held while the output is open
  std::string temporary_;  // beside it, in the same folder; empty when writing in place
  // The temporary file itself, which another output must not reach by a name of the
  // process's own (/proc/self/fd/N) and be renamed over.
  FileClaim temporary_claim_;
  bool failed_ = false;
  int write_errno_ = 0;  // what the first failed write met
};

// The whole file in one go, through an OutputFile.
bool write_whole_file(const std::string& path, const void* data, size_t bytes, std::string* error,
                      int base = AT_FDCWD);

}  // namespace pc
