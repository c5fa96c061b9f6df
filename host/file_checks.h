// What the host checks of the files a run names, before anything is written: the files the
// run reads are claimed, so that no output (each checks on opening) is one of them, and the
// key script file is read whole, within a bound.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "output/file_identity.h"

namespace pc {

// The largest key script a run reads: far more keys than the book could ever wait for, and
// a bound on the memory a script takes.
constexpr size_t kMaxKeyScriptBytes = size_t{64} << 20;

// The files a run reads, claimed while it lives. "-" stands for standard input.
class RunInputs {
 public:
  // False, with one line, when one of `paths` (from the folder `base`) is an output the
  // process has open.
  bool claim(const std::vector<std::string>& paths, int base, std::string* error);

 private:
  std::vector<std::unique_ptr<FileClaim>> claims_;
};

// The key script of --keys-file: a regular file's text, or standard input's for "-" (a file,
// a pipe or a terminal, read to its end). A FIFO, a device or a folder by name is refused,
// as it may never end; so is a script over kMaxKeyScriptBytes, without reading it all.
bool read_key_file(const std::string& path, std::string* text, std::string* error);

}  // namespace pc
