/*
 * Writes a file so that its target changes only on success. Opening resolves and claims the
 * target, then creates a hidden temporary file in the target's folder; writes go there through a
 * buffered stream, and commit flushes, closes and renames it over the target, while abandoning
 * deletes it. A target that is a stream is opened and written directly, with no temporary, so
 * bytes already sent to it cannot be taken back. An empty temporary name marks that case
 * throughout.
 */
#include "output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/message_text.h"

namespace pc {
namespace {

std::string failure(const std::string& path, const std::string& why) {
  return "cannot write " + escaped(path) + ": " + why;
}

std::string failure(const std::string& path, int error_number) {
  return failure(path, error_number == ENXIO ? "nothing reads from it"
                                             : std::string(std::strerror(error_number)));
}

// ".NAME.tmp-PID-N" beside the target: hidden, never a name another run uses, and known by
// its process id once that process is gone.
std::string temporary_name(const std::string& name, unsigned serial) {
  return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string* error, int base) {
  abandon();
  path_ = path;
  failed_ = false;
  write_errno_ = 0;
  if (path.empty() || path.back() == '/') {
    *error = failure(path, "not a file name");
    return false;
  }
  RealTarget target;
  std::string why;
  if (!target.resolve(path, base, &why)) {
    *error = failure(path, why);
    return false;
  }
  if (target.kind() == RealTarget::Kind::kFolder) {
    *error = failure(path, EISDIR);
    return false;
  }
  // The claim takes over the resolved target by move, so from here on it is read back through the
  // claim, whose folder descriptor serves every later step.
  if (!claim_.take(FileClaim::Use::kOutput, path, std::move(target), error)) return false;
  const RealTarget& real = claim_.target();
  int fd = -1;
  if (real.kind() == RealTarget::Kind::kStream) {
    // Non-blocking only to open: a FIFO that nothing reads is refused at once; writes then
    // wait for the reader as any stream's do.
    fd = ::openat(real.folder(), real.name().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    remove_stale_temporaries(real.folder());
    struct stat old {};
    const bool exists = real.kind() == RealTarget::Kind::kFile &&
                        ::fstatat(real.folder(), real.name().c_str(), &old, 0) == 0;
    // The target's own permission bits carry over; a new file takes the umask's.
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    static unsigned serial = 0;
    // O_EXCL refuses a name that already exists, a link included, so a leftover is never written
    // into; the loop then tries the next serial.
    do {
      temporary_ = temporary_name(real.name(), serial++);
      fd = ::openat(real.folder(), temporary_.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EEXIST);
    // The umask cuts the mode given to openat: an old file of 0664 under umask 022 would come back
    // as 0644 without this.
    if (fd >= 0 && exists) ::fchmod(fd, mode);
  }
  if (fd < 0) {
    *error = failure(path, errno);
    // The name was set before openat failed, so no file of ours bears it; cleared, it is never
    // unlinked.
    temporary_.clear();
    claim_.drop();
    return false;
  }
  // This second claim is a extra: when it cannot be had, the open still succeeds.
  if (!temporary_.empty()) {
    RealTarget own;
    std::string ignored;
    if (own.resolve_descriptor(fd, &ignored)) {
      temporary_claim_.take(FileClaim::Use::kOutput, path, std::move(own), &ignored);
    }
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = failure(path, errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
  if (stream_ == nullptr || failed_) return false;
  if (bytes > 0 && std::fwrite(data, 1, bytes, stream_) != bytes) {
    // The failure sticks: later writes are refused, and commit reports this first errno.
    failed_ = true;
    write_errno_ = errno != 0 ? errno : EIO;
  }
  return !failed_;
}

bool OutputFile::commit(std::string* error) {
  if (stream_ == nullptr) {
    *error = failure(path_, "not open");
    return false;
  }
  int error_number = write_errno_;
  errno = 0;
  if ((std::fflush(stream_) != 0 || std::ferror(stream_) != 0) && error_number == 0) {
    error_number = errno != 0 ? errno : EIO;
  }
  // The stream is closed even after an error, and only the first error is kept. Closing comes
  // before the rename, as it too can report a failed write.
  if (std::fclose(stream_) != 0 && error_number == 0) error_number = errno;
  stream_ = nullptr;
  const int folder = claim_.target().folder();
  if (error_number == 0 && !temporary_.empty() &&
      ::renameat(folder, temporary_.c_str(), folder, claim_.target().name().c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    *error = failure(path_, error_number);
    abandon();
    return false;
  }
  temporary_.clear();
  temporary_claim_.drop();
  claim_.drop();
  return true;
}

void OutputFile::abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  // The unlink needs the claim's folder, so the claim is dropped last.
  if (!temporary_.empty()) {
    ::unlinkat(claim_.target().folder(), temporary_.c_str(), 0);
    temporary_.clear();
  }
  temporary_claim_.drop();
  claim_.drop();
}

bool write_whole_file(const std::string& path, const void* data, size_t bytes, std::string* error,
                      int base) {
  OutputFile out;
  if (!out.open(path, error, base)) return false;
  // The result can be ignored, since commit reports a failed write.
  out.write(data, bytes);
  return out.commit(error);
}

}  // namespace pc
