/*
 * Writes a file through a temporary one and renames it into place at commit. A non-empty
 * temporary_ means there is a file still to be renamed or removed; commit clears it after the
 * rename, abandon after the unlink. The first write error is kept until commit reports it. Both
 * calls resolve names against base_, so a folder descriptor given to open must stay open until one
 * of them has run.
 */
#include "output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/file_identity.h"

namespace pc {
namespace {

std::string failure(const std::string& path, int error_number) {
  return "cannot write " + path + ": " + std::strerror(error_number);
}

// ".NAME.tmp-PID-N" in the target's folder: hidden, and never a name another run uses.
std::string temporary_beside(const std::string& path, unsigned serial) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "out/a.png" with process 812 and serial 0 gives "out/.a.png.tmp-812-0"; staying in the same
  // folder keeps the later rename within one directory.
  return dir + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

bool is_system_name(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string* error, int base) {
  // Must come before base_ changes: an earlier unfinished temporary file is removed relative to
  // the old base.
  abandon();
  path_ = path;
  base_ = base;
  failed_ = false;
  write_errno_ = 0;
  if (path.empty() || path.back() == '/') {
    *error = "cannot write '" + path + "': not a file name";
    return false;
  }
  // Through a symbolic link the file it names is replaced, never the link; the system's own
  // names (/dev/stdout, /proc/self/fd/N) are written in place, as nothing may be put
  // beside them.
  target_ = is_system_name(path) ? "" : link_target(path, base);
  // A link that names nothing also arrives here as an empty target; it is opened in place, where
  // O_CREAT makes the file it points to.
  const bool in_place = target_.empty() || is_system_name(target_);
  if (target_.empty()) target_ = path;
  struct stat target {};
  const bool exists = ::fstatat(base, target_.c_str(), &target, 0) == 0;
  int fd = -1;
  if (exists && S_ISDIR(target.st_mode)) {
    *error = failure(path, EISDIR);
    return false;
  }
  if (in_place || (exists && !S_ISREG(target.st_mode))) {
    fd = ::openat(base, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } else {
    static unsigned serial = 0;
    // The target's own permission bits carry over; a new file takes the umask's.
    const mode_t mode = exists ? (target.st_mode & 07777) : 0666;
    do {
      temporary_ = temporary_beside(target_, serial++);
      // O_EXCL refuses a name already taken, and the loop then tries the next serial; any other
      // error ends it.
      fd = ::openat(base, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EEXIST);
    // The umask cuts the mode given to openat: 0664 under umask 022 would become 0644.
    if (fd >= 0 && exists) ::fchmod(fd, mode);
  }
  if (fd < 0) {
    *error = failure(path, errno);
    temporary_.clear();
    return false;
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
    failed_ = true;
    write_errno_ = errno != 0 ? errno : EIO;
  }
  return !failed_;
}

bool OutputFile::commit(std::string* error) {
  if (stream_ == nullptr) {
    *error = "cannot write " + path_ + ": not open";
    return false;
  }
  int error_number = write_errno_;
  errno = 0;
  // fwrite buffers, so a full disk may show only at this flush; an earlier write error takes
  // precedence.
  if ((std::fflush(stream_) != 0 || std::ferror(stream_) != 0) && error_number == 0) {
    error_number = errno != 0 ? errno : EIO;
  }
  if (std::fclose(stream_) != 0 && error_number == 0) error_number = errno;
  // fclose releases the stream even when it fails, so it is forgotten before abandon could close
  // it again.
  stream_ = nullptr;
  if (error_number == 0 && !temporary_.empty() &&
      ::renameat(base_, temporary_.c_str(), base_, target_.c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    *error = failure(path_, error_number);
    abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlinkat(base_, temporary_.c_str(), 0);
    temporary_.clear();
  }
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
