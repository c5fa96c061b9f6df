/*
 * Tells whether two paths lead to one file by comparing device and inode numbers instead of
 * spelling. Each path becomes an Identity through fstatat, which follows links; a path that names
 * nothing yet takes its folder's numbers plus its last component. An unknown identity matches
 * nothing, so a path whose folder cannot be read equals no other.
 */
#include "output/file_identity.h"

#include <sys/stat.h>

#include <cstdlib>

namespace pc {
namespace {

struct Identity {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // empty for a file that exists; else its name in the folder (dev, ino)
};

bool same(const Identity& a, const Identity& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino && a.name == b.name;
}

Identity identify_existing(const std::string& path, int base) {
  Identity id;
  struct stat st {};
  if (::fstatat(base, path.c_str(), &st, 0) == 0) {
    id.known = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", and "out/a" gives "out".
  return slash == 0 ? "/" : path.substr(0, slash);
}

Identity identify(const std::string& path, int base) {
  Identity id = identify_existing(path, base);
  if (id.known) return id;
  const size_t slash = path.find_last_of('/');
  id = identify_existing(folder_of(path), base);
  id.name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "a.txt/" on a regular file fails the first lookup but finds "a.txt" as its folder; with an
  // empty name it would pass for the file itself.
  if (id.name.empty()) id.known = false;
  return id;
}

}  // namespace

std::string link_target(const std::string& path, int base) {
  struct stat link {};
  if (::fstatat(base, path.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    return path;
  }
  // realpath takes no folder descriptor, so a relative path under descriptor 5 is reached through
  // /proc/self/fd/5/.
  const std::string full = path[0] == '/' || base == AT_FDCWD
                               ? path
                               : "/proc/self/fd/" + std::to_string(base) + "/" + path;
  char* resolved = ::realpath(full.c_str(), nullptr);
  if (resolved == nullptr) return "";
  const std::string out = resolved;
  std::free(resolved);
  return out;
}

bool same_file(const std::string& a, const std::string& b, int base_a, int base_b) {
  return same(identify(a, base_a), identify(b, base_b));
}

bool in_folder(const std::string& path, const std::string& dir, int base_path, int base_dir) {
  const Identity folder = identify_existing(dir, base_dir);
  // Without the trimming, folder_of("out/") would give "out" itself instead of its parent.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return same(identify(trimmed, base_path), folder) ||
         same(identify_existing(folder_of(trimmed), base_path), folder);
}

}  // namespace pc
