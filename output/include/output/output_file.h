// Output files that never destroy what was there: the bytes go to a temporary file beside
// the target, which is renamed over it only once complete; a failed or abandoned output
// leaves the target as it was and no partial file. A symbolic link keeps pointing where it
// did: the file it names is replaced. A target that is not a regular file (a terminal, a
// pipe, /dev/null) or one of the system's names (/dev/stdout) is written in place, as
// nothing can be renamed over it.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace pc {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // A relative `path` is taken from the folder `base` (a descriptor; AT_FDCWD: the working
  // folder). False, with one line naming the file in `error`, when it cannot be made.
  bool open(const std::string& path, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return stream_ != nullptr; }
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
  std::string target_;     // the file renamed over: the target, or the file its link names
  std::string temporary_;  // beside it; empty when writing in place
  int base_ = AT_FDCWD;
  bool failed_ = false;
  int write_errno_ = 0;  // what the first failed write met
};

// The whole file in one go, through an OutputFile.
bool write_whole_file(const std::string& path, const void* data, size_t bytes, std::string* error,
                      int base = AT_FDCWD);

}  // namespace pc
