// Program entry and the picture menu: the opening picture, the title screen, then one menu
// visit after another until the quit tile, and the farewell screen.
#include "dos/program_data.h"
#include "gxkit/sound.h"
#include "program.h"

namespace tess {

static int16_t eight = 8;  // the highest position, which is also quit
static int16_t jj = 0;     // highlighted position; kept from visit to visit
static int16_t iact = -1;  // chosen position, -1 while none
static int16_t firstex = 0;
int16_t g_driver = 0;
int16_t g_mode = 0;
static int16_t xloc = 0;  // upper-left corner of the highlight box
static int16_t yloc = 0;
static void* PanBar = nullptr;  // the pixels under the highlight box
static int32_t sizer = 0;
uint16_t ian = 0;
DOS_DATA(eight, jj, iact, firstex, g_driver, g_mode, xloc, yloc, PanBar, sizer, ian);

int keypress() {
  return kbhit();
}

uint16_t getk() {
  uint16_t k = static_cast<uint16_t>(bioskey(0));
  if ((k & 0xFF) != 0) return k & 0xFF;
  return k;
}

// Drops the waiting keys without ever waiting. The second code of an extended key that getch
// has not handed out yet counts as waiting but is no longer in the BIOS buffer, so it is
// taken with getch; reading the buffer for it would block until the next key.
void keyflush() {
  while (keypress() != 0) {
    if (bioskey(1) != 0) {
      getk();
    } else {
      getch();
    }
  }
}

// Puts back what lay under the previous box (or draws the menu picture on a visit's first
// step), then saves the area under the box at position jj and draws the box over it.
void recrou(int16_t jj) {
  static const int16_t uplef[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                                      {398, 114}, {27, 221}, {213, 221}, {398, 221}};
  if (firstex == 1) {
    // Without a save area the old box cannot be removed; it stays rather than copying from
    // memory that was never obtained.
    if (PanBar != nullptr) {
      putimage(xloc, yloc, PanBar, 0);
      farfree(PanBar);
      PanBar = nullptr;
    }
  } else {
    popmath("menu2.pcx", 0, 10, 10, 2);
  }
  sizer = static_cast<int32_t>(imagesize(0, 0, 155, 80));
  PanBar = farmalloc(static_cast<unsigned long>(sizer));
  xloc = uplef[jj][0];
  yloc = uplef[jj][1];
  if (PanBar != nullptr) getimage(xloc, yloc, xloc + 155, yloc + 80, PanBar);
  rectangle(xloc + 2, yloc + 2, xloc + 153, yloc + 78);
}

void plot_initm() {
  g_driver = 3;
  g_mode = 1;
  initgraph(&g_driver, &g_mode, "");
  setlinestyle(0, 0, 3);
}

int16_t select() {
  outtextxy(75, 340, "Use Right and Left Arrows followed by Enter or Esc");
  recrou(jj);
  firstex = 1;
  switch (getk()) {
    case 27:
      if (PanBar != nullptr) farfree(PanBar);
      PanBar = nullptr;
      closegraph();
      exit(0);
    case 0x4D00:
      jj = jj + 1;
      if (jj > eight) jj = 0;
      return -1;
    case 0x4B00:
      jj = jj - 1;
      if (jj < 0) jj = eight;
      return -1;
    case 13:
      if (PanBar != nullptr) farfree(PanBar);
      PanBar = nullptr;
      return jj;
    default:
      return -1;
  }
}

void choice() {
  firstex = 0;
  plot_initm();
  while (iact < 0) iact = select();
  closegraph();
}

// Shows an introduction board with its caption until a key, then hands over to the
// demonstration.
static void board(const char* picture, const char* caption, void (*entry)()) {
  popmath(picture, 0, 0, 10, 1);
  outtextxy(100, 460, caption);
  getch();
  closegraph();
  entry();
}

int main() {
  keyflush();
  g_driver = 9;
  g_mode = 2;
  initgraph(&g_driver, &g_mode, "");
  popmath("dots1.pcx", 1, 0, 0, 1);
  getch();
  closegraph();
  gx::FXREMOVESOUND(0);
  graph2();
  keyflush();
  do {
    iact = -1;
    choice();
    if (iact == 0 || iact == 1 || iact == 2 || iact == 4 || iact == 7) {
      g_driver = 9;
      g_mode = 2;
      initgraph(&g_driver, &g_mode, "");
    }
    switch (iact) {
      case 0:
        board("board2.pcx", "    Press Enter to Continue", cantor);
        break;
      case 1:
        board("board1.pcx", "    Press Enter to Continue", zeno);
        break;
      case 2:
        board("board3.pcx", "     Press Enter to Continue", piet);
        break;
      case 3:
        blocks();
        break;
      case 4:
        board("board5.pcx", "     Press Enter to Continue", arch1);
        break;
      case 5:
        ob123();
        break;
      case 6:
        middy();
        break;
      case 7:
        board("board4.pcx", "     Press Enter to Continue", hil);
        break;
      default:
        break;
    }
  } while (iact != eight);
  bye();
  return 0;
}

}  // namespace tess
