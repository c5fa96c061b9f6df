/*
 * Collects a run's screen pictures as numbered PNG files with a tab-separated index, and shows
 * them under the chosen folder name only once the run is complete. Opening checks and claims the
 * target, then makes a hidden working folder beside it, into which each picture is written. A
 * failed picture is remembered and reported at the finish, which otherwise writes the index and
 * renames the working folder into place. A negative `work_fd_` means that no series is open, and
 * then taking and finishing do nothing.
 */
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
#include "output/message_text.h"
#include "output/output_file.h"
#include "output/png_snapshot.h"

namespace pc {
namespace {

constexpr char kIndex[] = "index.tsv";
constexpr char kIndexHeader[] = "file\tmode\tms\twhy\n";

// Decides both what may be deleted and which existing folders may be replaced, so loosening it
// puts other files at risk. A picture needs four digits or more: "0007.png" and "10000.png" pass,
// "12.png" does not.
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
  // closedir() closes the descriptor it was given, so the listing works on a copy and the caller
  // keeps `fd`. The copy shares its read position with `fd`, hence the rewind.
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
    // Any other entry is left alone, and the folder's own removal then fails because it is not
    // empty. Failures go unreported: this is cleaning up as far as possible.
    if (is_snapshot_name(name)) ::unlinkat(fd, name.c_str(), 0);
  }
  ::close(fd);
  ::unlinkat(base, dir.c_str(), AT_REMOVEDIR);
}

// Makes every missing folder above `path`.
bool make_parents(int base, const std::string& path, int* error_number) {
  // The search starts at 1 so that the slash of an absolute path gives no empty name. For "a/b/c"
  // it makes "a" and "a/b"; the last part is left to the caller.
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

// For "shots" and process 1234 this gives ".shots.new-1234". Being in the same parent folder, it
// can be renamed to the target without copying, and the process id keeps two runs apart.
std::string beside(const std::string& name, const char* kind) {
  return "." + name + "." + kind + "-" + std::to_string(::getpid());
}

}  // namespace

bool SnapshotSeries::open(const std::string& dir, std::string* error, int base) {
  abandon();
  shown_ = dir;
  // Without its end slashes the path ends in the folder's own name; make_parents would otherwise
  // take "shots/" as a parent "shots" and make the target itself.
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto fail = [&](const std::string& why) {
    *error = "cannot make the snapshot folder " + escaped(dir) + ": " + why;
    return false;
  };
  // A link to a folder keeps pointing there: the folder it names is the one replaced.
  RealTarget target;
  std::string why;
  // A first failure may only mean that the folders above are missing, so they are made and the
  // path is tried once more; the second reason is the one reported.
  if (!target.resolve(path, base, &why)) {
    if (int error_number = 0; !make_parents(base, path, &error_number)) {
      return fail(std::strerror(error_number));
    }
    if (!target.resolve(path, base, &why)) return fail(why);
  }
  if (target.kind() != RealTarget::Kind::kFolder && target.kind() != RealTarget::Kind::kNew) {
    return fail("not a folder");
  }
  if (target.name() == "." || target.name() == "..") return fail("give the folder by its name");
  // The claim now owns the resolved target, so from here on it is reached through `claim_` only.
  if (!claim_.take(FileClaim::Use::kOutputFolder, dir, std::move(target), error)) return false;
  const int parent = claim_.target().folder();
  const std::string& name = claim_.target().name();
  replace_ = false;
  if (claim_.target().kind() == RealTarget::Kind::kFolder) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    const bool listed = fd >= 0 && names_in(fd, &names);
    const int error_number = errno;
    // Replacing the folder later deletes its snapshots, so one foreign entry refuses it now,
    // before anything is written. Links are not followed: a link or a folder named "0001.png" is
    // refused as well.
    for (const std::string& entry_name : names) {
      struct stat entry {};
      if (!is_snapshot_name(entry_name) ||
          ::fstatat(fd, entry_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(entry.st_mode)) {
        ::close(fd);
        claim_.drop();
        return fail("it holds " + escaped(entry_name) +
                    ", which is no snapshot; give a new or empty folder");
      }
    }
    if (fd >= 0) ::close(fd);
    if (!listed) {
      claim_.drop();
      return fail(std::strerror(error_number));
    }
    // An existing but empty folder needs no swap, since a rename may put a folder over an empty
    // one.
    replace_ = !names.empty();
  }
  remove_stale_temporaries(parent);
  work_ = beside(name, "new");
  remove_snapshots(parent, work_);  // left by an earlier run of the same process id
  if (::mkdirat(parent, work_.c_str(), 0777) != 0) {
    const int error_number = errno;
    work_.clear();
    claim_.drop();
    return fail(std::strerror(error_number));
  }
  work_fd_ = ::openat(parent, work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (work_fd_ < 0) {
    // Saved first, because the calls that abandon() makes can change errno.
    const int error_number = errno;
    abandon();
    return fail(std::strerror(error_number));
  }
  claim_work();
  count_ = 0;
  bytes_ = 0;
  limit_reached_ = false;
  index_ = kIndexHeader;
  error_.clear();
  return true;
}

// A failure here is ignored and the series goes on without this claim. take() drops it while a
// picture is written and takes it again even if the writing failed; finish() drops it for good.
void SnapshotSeries::claim_work() {
  RealTarget work;
  std::string ignored;
  if (work.resolve_descriptor(work_fd_, &ignored)) {
    work_claim_.take(FileClaim::Use::kOutputFolder, shown_, std::move(work), &ignored);
  }
}

void SnapshotSeries::take(const VideoCard& card, uint64_t cycles, const char* why) {
  if (work_fd_ < 0 || !error_.empty() || limit_reached_) return;
  const ModeInfo& mode = card.mode();
  std::vector<uint8_t> pixels(static_cast<size_t>(mode.width) * mode.height);
  uint8_t palette[16][3];
  {
    // Pixels and palette are copied under one hold of the lock; the slower encoding and writing
    // come after its release.
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(pixels.data());
    card.palette_rgb(palette);
  }
  char name[32];
  // `count_` grows only once a picture is kept, so the numbers run from 0000 without gaps.
  std::snprintf(name, sizeof name, "%04d.png", count_);
  std::string error;
  work_claim_.drop();
  const bool written_png =
      write_indexed_png(name, mode.width, mode.height, pixels.data(), palette, &error, work_fd_);
  claim_work();
  if (!written_png) {
    // Named as the file the run was to leave, not the folder it is written in meanwhile.
    error_ = error;
    const size_t at = error_.find(name);
    if (at != std::string::npos)
      error_.replace(at, std::strlen(name), escaped(shown_) + "/" + name);
    return;
  }
  char line[96];
  std::snprintf(line, sizeof line, "%s\t0x%02x\t%llu\t%s\n", name, mode.bios_mode,
                static_cast<unsigned long long>(cycles * 1000 / kTimerHz), why);
  struct stat written {};
  // The budget covers the index too, with the new line. With a limit of 1000, 600 bytes kept, a
  // picture of 300, an index of 80 and a line of 30 make 1010, so the picture is removed. A limit
  // of 0 means none.
  const uint64_t size =
      ::fstatat(work_fd_, name, &written, 0) == 0 ? static_cast<uint64_t>(written.st_size) : 0;
  // The picture that would take the folder past its budget is not kept: the folder holds
  // the snapshots before it, whole, and no more than the budget.
  if (limit_ != 0 && bytes_ + size + index_.size() + std::strlen(line) > limit_) {
    ::unlinkat(work_fd_, name, 0);
    // Later calls return at once, even for a picture small enough to fit. This is no error:
    // finish() still delivers the pictures before it.
    limit_reached_ = true;
    return;
  }
  bytes_ += size;
  index_ += line;
  ++count_;
}

bool SnapshotSeries::finish(std::string* error) {
  if (work_fd_ < 0) return true;
  work_claim_.drop();
  std::string failure = error_;
  if (failure.empty() &&
      !write_whole_file(kIndex, index_.data(), index_.size(), &failure, work_fd_)) {
    const size_t at = failure.find(kIndex);
    if (at != std::string::npos) {
      failure.replace(at, std::strlen(kIndex), escaped(shown_) + "/" + kIndex);
    }
  }
  ::close(work_fd_);
  // Marks the series as closed, so that abandon() on a later failure does not close the descriptor
  // twice.
  work_fd_ = -1;
  const int parent = claim_.target().folder();
  // A reference into the claim, so `claim_` must be held until the renames are done.
  const std::string& dir = claim_.target().name();
  const std::string cannot = std::string(replace_ ? "cannot replace" : "cannot make") +
                             " the snapshot folder " + escaped(shown_) + ": ";
  if (failure.empty()) {
    if (replace_) {
      // Swapped in one step, so the target holds the old run or the new one, never a mix;
      // where the system cannot swap (or has no such call), in two renames.
#ifdef RENAME_EXCHANGE
      if (::renameat2(parent, work_.c_str(), parent, dir.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the working name holds the old run, so this deletes the old pictures
        // and not the new ones.
        remove_snapshots(parent, work_);
        work_.clear();
        claim_.drop();
        return true;
      }
#endif
      // The old run steps aside before the new one takes its name, and is deleted only after that
      // has worked. If the second rename fails, the old run is moved back; the error text is built
      // before that, while errno still belongs to the failed rename.
      const std::string old = beside(dir, "old");
      if (::renameat(parent, dir.c_str(), parent, old.c_str()) != 0) {
        failure = cannot + std::strerror(errno);
      } else if (::renameat(parent, work_.c_str(), parent, dir.c_str()) != 0) {
        failure = cannot + std::strerror(errno);
        ::renameat(parent, old.c_str(), parent, dir.c_str());
      } else {
        remove_snapshots(parent, old);
      }
    } else if (::renameat(parent, work_.c_str(), parent, dir.c_str()) != 0) {
      failure = cannot + std::strerror(errno);
    }
  }
  if (!failure.empty()) {
    *error = failure;
    abandon();
    return false;
  }
  work_.clear();
  claim_.drop();
  return true;
}

// May be called at any time, also twice: each step checks or resets its own state. `claim_` goes
// last because removing the working folder needs the parent folder it holds.
void SnapshotSeries::abandon() {
  work_claim_.drop();
  if (work_fd_ >= 0) {
    ::close(work_fd_);
    work_fd_ = -1;
  }
  if (!work_.empty()) {
    remove_snapshots(claim_.target().folder(), work_);
    work_.clear();
  }
  claim_.drop();
}

}  // namespace pc
