/*
 * Joins the picture list from book_list.h to the functions that draw the pictures, matching them
 * by name. book() builds the result once, on its first call, in the order of the list; it stores
 * the functions without running them, so a caller chooses when a picture is drawn.
 */
#include <cstdio>
#include <cstdlib>
#include <map>

#include "book_list.h"
#include "tools/pictures/pictures.h"

namespace pics {
namespace {

// The drawing of each picture, by the name the list gives it.
const std::map<std::string, std::function<Canvas()>>& drawings() {
  static const std::map<std::string, std::function<Canvas()>> by_stem = {
      {"dots1", draw_dots1},
      {"menu2", draw_menu2},
      {"board1", [] { return draw_board(1); }},
      {"board2", [] { return draw_board(2); }},
      {"board3", [] { return draw_board(3); }},
      {"board4", [] { return draw_board(4); }},
      {"board5", [] { return draw_board(5); }},
      {"lumia", draw_lumia},
      {"here", draw_here},
      {"hair2", draw_hair2},
      {"eye2", draw_eye2},
      {"eye3", draw_eye3},
      {"palad3", draw_palad3},
      {"greek", draw_greek},
      {"tree5", draw_tree5},
      {"bar2", draw_bar2},
      {"boxes2", draw_boxes2},
      {"letter2", draw_letter2},
  };
  return by_stem;
}

}  // namespace

const std::vector<Picture>& book() {
  static const std::vector<Picture> list = [] {
    std::vector<Picture> out;
    for (const book::Listed& item : book::kPictures) {
      const auto drawing = drawings().find(item.stem);
      // A listed name with no drawing ends the tool at once, so callers never see an incomplete
      // list. The reverse, a drawing that is not listed, is left out without a message.
      if (drawing == drawings().end()) {
        std::fprintf(stderr, "tess_picgen: book.tsv lists %s, which nothing draws\n", item.stem);
        std::exit(1);
      }
      out.push_back({item.entry, item.stem, item.screen, drawing->second});
    }
    return out;
  }();
  return list;
}

}  // namespace pics
