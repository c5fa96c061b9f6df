// The PNG encoder of a build without a PNG library (the page's): the page writes no files,
// and hands the screen to its script as colour numbers instead, so nothing there asks for a
// PNG; anything that does is told why it cannot have one.
#include "output/indexed_png.h"

namespace pc {

bool encode_indexed_png(const IndexedPicture&, int, std::vector<uint8_t>*, std::string* error) {
  *error = "this build of tessellon has no PNG library and writes no PNG pictures";
  return false;
}

}  // namespace pc
