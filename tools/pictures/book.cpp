#include "tools/pictures/pictures.h"

namespace pics {

const std::vector<Picture>& book() {
  static const std::vector<Picture> list = {
      {"dots1.pcx", "dots1", "640x480", draw_dots1},
      {"menu2.pcx", "menu2", "640x350", draw_menu2},
      {"board1.pcx", "board1", "640x480", [] { return draw_board(1); }},
      {"board2.pcx", "board2", "640x480", [] { return draw_board(2); }},
      {"board3.pcx", "board3", "640x480", [] { return draw_board(3); }},
      {"board4.pcx", "board4", "640x480", [] { return draw_board(4); }},
      {"board5.pcx", "board5", "640x480", [] { return draw_board(5); }},
      {"lumia.pcx", "lumia", "640x480", draw_lumia},
      {"here.pcx", "here", "640x480", draw_here},
      {"hair2.pcx", "hair2", "640x480", draw_hair2},
      {"eye2.pcx", "eye2", "640x480", draw_eye2},
      {"eye3.pcx", "eye3", "640x480", draw_eye3},
      {"palad3.pcx", "palad3", "320x200", draw_palad3},
      {"greek.PCX", "greek", "320x200", draw_greek},
      {"tree5.pcx", "tree5", "320x200", draw_tree5},
      {"bar2.pcx", "bar2", "320x200", draw_bar2},
      {"boxes2.pcx", "boxes2", "640x480", draw_boxes2},
      {"letter2.pcx", "letter2", "640x350", draw_letter2},
  };
  return list;
}

}  // namespace pics
