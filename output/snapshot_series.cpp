#include "output/snapshot_series.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "machine/machine.h"
#include "output/file_identity.h"
#include "output/output_file.h"
#include "output/png_snapshot.h"

namespace pc {
namespace {

constexpr char kIndex[] = "index.tsv";
constexpr char kIndexHeader[] = "file\tmode\tms\twhy\n";

bool is_snapshot_name(const std::string& name) {
  if (name == kIndex) return true;
  if (name.size() < 8 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
  for (size_t i = 0; i + 4 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The names in the folder `fd`, without "." and "..".
bool names_in(int fd, std::vector<std::string>* names) {
  const int copy = ::dup(fd);
  DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (d == nullptr) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(d);
  return true;
}

// Removes a folder that holds snapshots only.
void remove_snapshots(int base, const std::string& dir) {
  const int fd = ::openat(base, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::string> names;
  names_in(fd, &names);
  for (const std::string& name : names) {
    if (is_snapshot_name(name)) ::unlinkat(fd, name.c_str(), 0);
  }
  ::close(fd);
  ::unlinkat(base, dir.c_str(), AT_REMOVEDIR);
}

// Makes every missing folder above `path`.
bool make_parents(int base, const std::string& path, int* error_number) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdirat(base, parent.c_str(), 0777) != 0 && errno != EEXIST) {
      *error_number = errno;
      return false;
    }
  }
  return true;
}

std::string beside(const std::string& path, const char* kind) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + "." + kind + "-" + std::to_string(::getpid());
}

}  // namespace

bool SnapshotSeries::open(const std::string& dir, std::string* error, int base) {
  abandon();
  shown_ = dir;
  dir_ = dir;
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
  // A link to a folder keeps pointing there: the folder it names is the one replaced.
  if (const std::string named = link_target(dir_, base); !named.empty()) dir_ = named;
  base_ = base;
  const auto fail = [&](const std::string& why) {
    *error = "cannot make the snapshot folder " + dir + ": " + why;
    return false;
  };
  struct stat st {};
  replace_ = false;
  if (::fstatat(base, dir_.c_str(), &st, 0) == 0) {
    if (!S_ISDIR(st.st_mode)) return fail("not a folder");
    const int fd = ::openat(base, dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    const bool listed = fd >= 0 && names_in(fd, &names);
    if (fd >= 0) ::close(fd);
    if (!listed) return fail(std::strerror(errno));
    for (const std::string& name : names) {
      struct stat entry {};
      if (!is_snapshot_name(name) ||
          ::fstatat(base, (dir_ + "/" + name).c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(entry.st_mode)) {
        return fail("it holds " + name + ", which is no snapshot; give a new or empty folder");
      }
    }
    replace_ = !names.empty();
  } else if (int error_number = 0; !make_parents(base, dir_, &error_number)) {
    return fail(std::strerror(error_number));
  }
  work_ = beside(dir_, "new");
  remove_snapshots(base, work_);  // left by an earlier run of the same process id
  if (::mkdirat(base, work_.c_str(), 0777) != 0) return fail(std::strerror(errno));
  work_fd_ = ::openat(base, work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (work_fd_ < 0) {
    const int error_number = errno;
    abandon();
    return fail(std::strerror(error_number));
  }
  count_ = 0;
  index_ = kIndexHeader;
  error_.clear();
  return true;
}

void SnapshotSeries::take(const VideoCard& card, uint64_t cycles, const char* why) {
  if (work_fd_ < 0 || !error_.empty()) return;
  const ModeInfo& mode = card.mode();
  std::vector<uint8_t> pixels(static_cast<size_t>(mode.width) * mode.height);
  uint8_t palette[16][3];
  {
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(pixels.data());
    card.palette_rgb(palette);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", count_);
  std::string error;
  if (!write_indexed_png(name, mode.width, mode.height, pixels.data(), palette, &error, work_fd_)) {
    // Named as the file the run was to leave, not the folder it is written in meanwhile.
    error_ = error;
    const size_t at = error_.find(name);
    if (at != std::string::npos) error_.replace(at, std::strlen(name), shown_ + "/" + name);
    return;
  }
  char line[96];
  std::snprintf(line, sizeof line, "%s\t0x%02x\t%llu\t%s\n", name, mode.bios_mode,
                static_cast<unsigned long long>(cycles * 1000 / kTimerHz), why);
  index_ += line;
  ++count_;
}

bool SnapshotSeries::finish(std::string* error) {
  if (work_fd_ < 0) return true;
  std::string failure = error_;
  if (failure.empty() &&
      !write_whole_file(kIndex, index_.data(), index_.size(), &failure, work_fd_)) {
    const size_t at = failure.find(kIndex);
    if (at != std::string::npos) failure.replace(at, std::strlen(kIndex), shown_ + "/" + kIndex);
  }
  ::close(work_fd_);
  work_fd_ = -1;
  if (failure.empty()) {
    if (replace_) {
      // Swapped in one step, so the target holds the old run or the new one, never a mix;
      // where the system cannot swap (or has no such call), in two renames.
#ifdef RENAME_EXCHANGE
      if (::renameat2(base_, work_.c_str(), base_, dir_.c_str(), RENAME_EXCHANGE) == 0) {
        remove_snapshots(base_, work_);
        work_.clear();
        return true;
      }
#endif
      const std::string old = beside(dir_, "old");
      if (::renameat(base_, dir_.c_str(), base_, old.c_str()) != 0) {
        failure = "cannot replace the snapshot folder " + shown_ + ": " + std::strerror(errno);
      } else if (::renameat(base_, work_.c_str(), base_, dir_.c_str()) != 0) {
        failure = "cannot replace the snapshot folder " + shown_ + ": " + std::strerror(errno);
        ::renameat(base_, old.c_str(), base_, dir_.c_str());
      } else {
        remove_snapshots(base_, old);
      }
    } else if (::renameat(base_, work_.c_str(), base_, dir_.c_str()) != 0) {
      failure = "cannot make the snapshot folder " + shown_ + ": " + std::strerror(errno);
    }
  }
  if (!failure.empty()) {
    *error = failure;
    abandon();
    return false;
  }
  work_.clear();
  return true;
}

void SnapshotSeries::abandon() {
  if (work_fd_ >= 0) {
    ::close(work_fd_);
    work_fd_ = -1;
  }
  if (!work_.empty()) {
    remove_snapshots(base_, work_);
    work_.clear();
  }
}

}  // namespace pc
