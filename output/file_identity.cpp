/*
 * Turns a path or descriptor into device and inode numbers plus, for a path, an open folder and a
 * name, and uses them to refuse conflicting claims. FileClaim::take compares a resolved RealTarget
 * with the claims in one process-wide registry, then moves it in and registers its own address,
 * which drop takes out again. The registry's mutex guards both that list and the set of folders
 * already swept. The sweep deletes leftovers whose names carry the id of a process that no longer
 * exists.
 */
#include "output/file_identity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "output/message_text.h"

namespace pc {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

// The kernel's own links under /proc (fd/N, cwd) name no path that can be followed as text:
// "pipe:[N]", or a path that may be gone.
bool on_procfs(int fd) {
#if defined(__linux__)
  struct statfs fs {};
  // A failed fstatfs counts as not procfs, and resolve then follows the link's text as an ordinary
  // path.
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == 0x9fa0;
#else
  (void)fd;
  return false;
#endif
}

std::string read_link(int folder, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0) return "";
    // readlinkat cuts long text silently, so only a result shorter than the buffer is known to be
    // whole: 256 bytes in a buffer of 256 are read again with 512.
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

RealTarget::Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return RealTarget::Kind::kFile;
  if (S_ISDIR(mode)) return RealTarget::Kind::kFolder;
  return RealTarget::Kind::kStream;
}

struct Registry {
  std::mutex lock;
  // Not owned: a claim removes its pointer in drop, which its destructor calls, so no pointer
  // outlives its object.
  std::vector<const FileClaim*> claims;
  std::set<std::pair<dev_t, ino_t>> swept;  // folders looked through for stale temporaries
};

Registry& registry() {
  static Registry r;
  return r;
}

const char* use_words(FileClaim::Use use) {
  switch (use) {
    case FileClaim::Use::kInput:
      return "the input";
    case FileClaim::Use::kOutput:
      return "the output";
    case FileClaim::Use::kOutputFolder:
      return "the snapshot folder";
  }
  return "";
}

bool is_number(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process id in a temporary's name ".NAME.KIND-PID" or ".NAME.KIND-PID-N", or 0.
pid_t temporary_owner(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  for (const char* kind : {".tmp-", ".new-", ".old-"}) {
    // For ".a.png.tmp-123-4" the marker is found at 6, the rest is "123-4" and the result 123. A
    // marker at 0 would leave no NAME, so it does not count.
    const size_t at = name.rfind(kind);
    if (at == std::string::npos || at == 0) continue;
    std::string rest = name.substr(at + 5);
    const size_t dash = rest.find('-');
    const std::string serial = dash == std::string::npos ? "" : rest.substr(dash + 1);
    if (dash != std::string::npos) rest.resize(dash);
    // Nine digits at most keep the number within a 32-bit pid_t and stol from throwing; a dash
    // with nothing after it is refused too.
    if (!is_number(rest) || rest.size() > 9 || (dash != std::string::npos && !is_number(serial))) {
      continue;
    }
    return static_cast<pid_t>(std::stol(rest));
  }
  return 0;
}

// A temporary folder of snapshots: its pictures, its index and their own temporaries, then
// the folder; anything else in it keeps it.
void remove_temporary_folder(int parent, const std::string& name) {
  // O_NOFOLLOW makes a symbolic link under this name fail to open, so nothing is deleted in the
  // folder it points to.
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* d = ::fdopendir(fd)) {
    // The names are read in full first, so the folder does not change under readdir.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) names.push_back(e->d_name);
    for (const std::string& entry : names) {
      const bool picture = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".png") == 0 &&
                           is_number(entry.substr(0, entry.size() - 4));
      if (picture || entry == "index.tsv" || temporary_owner(entry) != 0) {
        ::unlinkat(fd, entry.c_str(), 0);
      }
    }
    ::closedir(d);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

RealTarget& RealTarget::operator=(RealTarget&& other) noexcept {
  if (this != &other) {
    close();
    kind_ = other.kind_;
    // The descriptor moves and the source is left with -1, so it is closed once.
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    dev_ = other.dev_;
    ino_ = other.ino_;
    folder_dev_ = other.folder_dev_;
    folder_ino_ = other.folder_ino_;
    rdev_ = other.rdev_;
    opened_by_descriptor_ = other.opened_by_descriptor_;
    other.kind_ = Kind::kUnknown;
  }
  return *this;
}

void RealTarget::close() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  kind_ = Kind::kUnknown;
}

// Each round opens the parent folder and looks at the last name without following it; a link's
// text becomes the next path, taken from the folder just opened. With "out" linking to "d/f", the
// first round opens "." and finds the link, the second opens "d" from there and looks at "f".
bool RealTarget::resolve(const std::string& path, int base, std::string* why) {
  close();
  if (path.empty()) {
    *why = "not a file name";
    return false;
  }
  std::string rest = path;
  int from = base;  // not owned until the first link is followed
  int owned = -1;
  const auto fail = [&](const std::string& reason) {
    if (owned >= 0) ::close(owned);
    *why = reason;
    return false;
  };
  // Up to 40 links can be followed, as the last of the 41 rounds must find something other than a
  // link; a loop of links ends in ELOOP.
  for (int links = 0; links <= kMaxLinks; ++links) {
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    const size_t slash = rest.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : rest.substr(0, slash);
    if (parent.empty()) parent = "/";
    std::string leaf = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (leaf == "." || leaf == ".." || leaf == "/") {
      // A folder named by a path ending in . or ..: the folder is found by the kernel and
      // its name in its parent is not needed to write into it.
      parent = rest;
      leaf = ".";
    }
    const int folder = ::openat(from, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return fail(std::strerror(errno));
    // The previous folder is closed only now because openat has just used it as the start of a
    // relative path.
    if (owned >= 0) ::close(owned);
    owned = folder;
    from = folder;
    struct stat st {};
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail(std::strerror(errno));
      struct stat dir {};
      if (::fstat(folder, &dir) != 0) return fail(std::strerror(errno));
      kind_ = Kind::kNew;
      // A new file has no inode, so it borrows its folder's numbers; same_file adds the name to
      // tell two new files there apart.
      dev_ = folder_dev_ = dir.st_dev;
      ino_ = folder_ino_ = dir.st_ino;
      // Ownership of the descriptor passes to this object here, so fail, which closes it, must not
      // be called afterwards.
      folder_ = folder;
      name_ = leaf;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      const std::string text = read_link(folder, leaf);
      if (text.empty()) return fail(std::strerror(errno));
      if (!on_procfs(folder)) {
        rest = text;
        continue;
      }
      // One of the kernel's links: what it leads to is known by its inode, and its text is
      // a path only when that path still leads there.
      struct stat through {};
      if (::fstatat(folder, leaf.c_str(), &through, 0) != 0) return fail(std::strerror(errno));
      if (kind_of(through.st_mode) != Kind::kStream) {
        struct stat named {};
        // The text is followed only if it is absolute and reaches the same inode; a deleted file
        // fails this, as its old path is gone or names another file.
        if (text[0] != '/' || ::stat(text.c_str(), &named) != 0 || named.st_dev != through.st_dev ||
            named.st_ino != through.st_ino) {
          return fail("it leads to a file with no name to be replaced by");
        }
        rest = text;
        continue;
      }
      // A stream takes its kind and numbers from what the link leads to, while the name kept is
      // still the link's.
      st = through;
    }
    struct stat dir {};
    if (::fstat(folder, &dir) != 0) return fail(std::strerror(errno));
    kind_ = kind_of(st.st_mode);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    rdev_ = st.st_rdev;
    folder_dev_ = dir.st_dev;
    folder_ino_ = dir.st_ino;
    folder_ = folder;
    name_ = leaf;
    return true;
  }
  return fail(std::strerror(ELOOP));
}

bool RealTarget::resolve_descriptor(int fd, std::string* why) {
  close();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  kind_ = kind_of(st.st_mode);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  rdev_ = st.st_rdev;
  // There is no folder or name in this case, so within must not compare the folder numbers.
  opened_by_descriptor_ = true;
  return true;
}

bool RealTarget::same_file(const RealTarget& other) const {
  if (kind_ == Kind::kUnknown || other.kind_ == Kind::kUnknown) return false;
  // A new file carries its folder's numbers, so without this test a new "F/a" would equal the
  // folder F itself.
  if ((kind_ == Kind::kNew) != (other.kind_ == Kind::kNew)) return false;
  return dev_ == other.dev_ && ino_ == other.ino_ && (kind_ != Kind::kNew || name_ == other.name_);
}

bool RealTarget::within(const RealTarget& folder) const {
  if (kind_ == Kind::kUnknown || folder.kind_ == Kind::kUnknown) return false;
  if (same_file(folder)) return true;
  if (opened_by_descriptor_) return false;
  // A new folder has no inode yet: what lies in it would be in the folder of that name.
  return folder.kind_ == Kind::kFolder && folder_dev_ == folder.dev_ && folder_ino_ == folder.ino_;
}

bool RealTarget::is_null_device() const {
  struct stat null {};
  return kind_ == Kind::kStream && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         rdev_ == null.st_rdev;
}

bool FileClaim::take(Use use, const std::string& shown, RealTarget target, std::string* error) {
  // This must come before the lock, as drop takes the same non-recursive mutex. It also means that
  // a refused take leaves the object holding nothing, not its former claim.
  drop();
  Registry& r = registry();
  // Held from the first comparison to the push_back, so two threads cannot both pass with the same
  // file.
  std::lock_guard<std::mutex> hold(r.lock);
  for (const FileClaim* other : r.claims) {
    const RealTarget& them = other->target_;
    bool clash = false;
    if (use == Use::kOutputFolder || other->use_ == Use::kOutputFolder) {
      // The test runs in the direction of the folder: a new folder asks whether the held target
      // lies in it, any other new claim asks whether it lies in the held folder.
      clash = use == Use::kOutputFolder ? them.within(target) : target.within(them);
    } else if (use != Use::kInput || other->use_ != Use::kInput) {
      // Two inputs never clash, and two outputs may share the null device.
      clash = target.same_file(them) &&
              !(target.is_null_device() && use != Use::kInput && other->use_ != Use::kInput);
    }
    if (!clash) continue;
    const std::string what = use == Use::kOutputFolder ? "the snapshot folder " : "";
    std::string relation;
    if (use == Use::kOutputFolder) {
      relation = "it holds " + std::string(use_words(other->use_)) + " ";
    } else if (other->use_ == Use::kOutputFolder) {
      relation = "it lies in the snapshot folder ";
    } else {
      // For an output "b" leading to the same file as a held output "a", the message is "cannot
      // write b: it is also the output a; refused".
      relation =
          "it is " + std::string(other->use_ == use ? "also " : "") + use_words(other->use_) + " ";
    }
    *error = (use == Use::kInput ? "cannot read " : "cannot write ") + what + escaped(shown) +
             ": " + relation + escaped(other->shown_) + "; refused";
    return false;
  }
  use_ = use;
  shown_ = shown;
  target_ = std::move(target);
  held_ = true;
  r.claims.push_back(this);
  return true;
}

bool FileClaim::take_input(const std::string& path, int base, std::string* error) {
  RealTarget target;
  std::string why;
  if (path == "-") {
    if (!target.resolve_descriptor(0, &why)) return true;
  } else if (!target.resolve(path, base, &why)) {
    return true;  // what cannot be found cannot be written over either
  }
  return take(Use::kInput, path == "-" ? "standard input" : path, std::move(target), error);
}

void FileClaim::drop() {
  if (!held_) return;
  Registry& r = registry();
  // The lock also covers the reset of target_ below, since take in another thread reads it through
  // the registry.
  std::lock_guard<std::mutex> hold(r.lock);
  for (size_t i = 0; i < r.claims.size(); ++i) {
    if (r.claims[i] == this) {
      r.claims.erase(r.claims.begin() + static_cast<long>(i));
      break;
    }
  }
  held_ = false;
  target_ = RealTarget();
}

void remove_stale_temporaries(int folder) {
  struct stat st {};
  if (::fstat(folder, &st) != 0) return;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // The folder is recorded before it is read, so a failure to open it below is not tried again.
    // The lock ends with this block and is not held while files are deleted.
    if (!r.swept.insert({st.st_dev, st.st_ino}).second) return;
  }
  // Opened anew because a descriptor from resolve is O_PATH and cannot be read; closedir then
  // closes this one and leaves the caller's open.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const pid_t owner = temporary_owner(e->d_name);
    // A process that still runs (any, as ids are reused) keeps its files.
    if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
      stale.push_back(e->d_name);
    }
  }
  for (const std::string& name : stale) {
    struct stat entry {};
    // Links are not followed, so one with a temporary's name is neither a folder nor a regular
    // file here and is left alone.
    if (::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      remove_temporary_folder(fd, name);
    } else if (S_ISREG(entry.st_mode)) {
      ::unlinkat(fd, name.c_str(), 0);
    }
  }
  ::closedir(d);
}

}  // namespace pc
