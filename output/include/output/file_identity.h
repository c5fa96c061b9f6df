// Whether two paths name one file, so that an output is never written over an input or over
// another output: the same device and inode when the file exists (links and other spellings
// included), else the same name in the same folder.
#pragma once

#include <fcntl.h>

#include <string>

namespace pc {

// Relative paths are taken from the folder descriptors `base_a` and `base_b`.
bool same_file(const std::string& a, const std::string& b, int base_a = AT_FDCWD,
               int base_b = AT_FDCWD);
// Whether `path` is the folder `dir` or lies directly inside it.
bool in_folder(const std::string& path, const std::string& dir, int base_path = AT_FDCWD,
               int base_dir = AT_FDCWD);

// The file a symbolic link at `path` names, as an absolute path; `path` itself when it is no
// link, and empty for a link that names nothing.
std::string link_target(const std::string& path, int base = AT_FDCWD);

}  // namespace pc
