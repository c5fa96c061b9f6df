// Where a path really leads, and which files a process reads and writes, so that an output is
// never written over an input or over another output. A path is followed link by link
// (dangling links, /proc/self/fd, /proc/self/cwd and /dev/stdin included) to a folder and a
// name in it; two paths are one file when they lead to the same device and inode, or, for a
// file not yet made, to the same name in the same folder.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace pc {

class RealTarget {
 public:
  enum class Kind {
    kNew,      // nothing there yet: a file made by the name
    kFile,     // a regular file
    kFolder,   // a folder
    kStream,   // a FIFO, a pipe, a terminal or another device: written in place
    kUnknown,  // unresolved
  };

  RealTarget() = default;
  RealTarget(const RealTarget&) = delete;
  RealTarget& operator=(const RealTarget&) = delete;
  RealTarget(RealTarget&& other) noexcept { *this = std::move(other); }
  RealTarget& operator=(RealTarget&& other) noexcept;
  ~RealTarget() { close(); }

  // Follows `path` (relative paths from the folder `base`) to its real place. False, with the
  // reason (no file name), when a folder on the way is missing or cannot be opened, or when
  // the path leads to a file that has no name to be replaced by (a deleted file held open).
  bool resolve(const std::string& path, int base, std::string* why);
  // The identity of an open descriptor, for standard input.
  bool resolve_descriptor(int fd, std::string* why);

  Kind kind() const { return kind_; }
  // The folder holding the target (a descriptor owned by this object) and its name there;
  // for a stream, the name it is opened by.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Whether both lead to one file: the same inode, or the same name in the same folder.
  bool same_file(const RealTarget& other) const;
  // Whether this is the folder `folder` or lies directly inside it.
  bool within(const RealTarget& folder) const;
  // The null device, which any number of outputs may share.
  bool is_null_device() const;

 private:
  void close();

  Kind kind_ = Kind::kUnknown;
  int folder_ = -1;
  std::string name_;
  dev_t dev_ = 0;  // the file's; for a new file, its folder's
  ino_t ino_ = 0;
  dev_t folder_dev_ = 0;
  ino_t folder_ino_ = 0;
  dev_t rdev_ = 0;
  bool opened_by_descriptor_ = false;
};

// What a process holds of the file system while it runs: its inputs and its open outputs.
// Taking a claim checks it against every claim held; a claim is held until it is dropped or
// destroyed. Outputs (OutputFile, the snapshot folder) take theirs on opening, so every
// output, however it is added, is checked against every other and every input.
class FileClaim {
 public:
  enum class Use {
    kInput,
    kOutput,
    kOutputFolder,  // replaced as a whole: nothing may lie in it
  };

  FileClaim() = default;
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;
  ~FileClaim() { drop(); }

  // False, with one line naming both files in `error`, when `target` is a file already
  // claimed as an input or an output (two inputs may be one file), or lies in a claimed
  // folder, or is a folder holding a claimed file. `shown` is the path as given.
  bool take(Use use, const std::string& shown, RealTarget target, std::string* error);
  // An input by its path; one that cannot be resolved is claimed by nothing and passes.
  bool take_input(const std::string& path, int base, std::string* error);
  void drop();
  bool held() const { return held_; }
  const RealTarget& target() const { return target_; }

 private:
  Use use_ = Use::kInput;
  std::string shown_;
  RealTarget target_;
  bool held_ = false;
};

// Removes hidden temporary files in the folder `folder` named ".NAME.KIND-PID[-N]" that a
// process no longer running left behind (killed before it could remove them). Each folder
// is looked through once in a process.
void remove_stale_temporaries(int folder);

}  // namespace pc
