// Where an installed program finds its picture library when the working folder has none.
#pragma once

#include <string>

namespace pc {

// The installed data folder to run in when `library` is not in the working folder and the
// installed folder beside the program (../share/tessellon) holds it; empty otherwise, so the
// run stays in the working folder and a missing library is told as found there.
std::string installed_library_folder(const std::string& library);

}  // namespace pc
