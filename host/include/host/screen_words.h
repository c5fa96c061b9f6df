// The words of the screen at a key wait, for people who cannot see it: what --text writes
// and the page's live region reads out. A block is one line for each of, in this order:
//   tile: NAME        on the picture menu, the tile its highlight box frames
//   picture: WORDS    each library picture on the screen, described (book.tsv)
//   at X,Y: TEXT      each text the program drew there, in the order drawn, without the
//                     blanks at its ends (X,Y: the text's pixel, or column and row in a
//                     text mode)
#pragma once

#include <string>

#include "machine/machine.h"

namespace pc {

// The menu picture's captions, tile by tile as the highlight moves over them with Right.
inline constexpr const char* kMenuTiles[9] = {
    "Cantor set",        "Zeno's race",      "Superellipses",
    "Blocks 1+2+...+9",  "Golden rectangle", "Sequence puzzle",
    "Midpoint polygons", "Hilbert curve",    "Quit"};

// The tile of the picture menu whose highlight box `card` shows, or -1 when it shows no
// menu or no one box.
int highlighted_tile(const VideoCard& card);

// Our description of the library entry `entry` (any case), or null for an entry that is
// not one of the book's pictures.
const char* picture_description(const std::string& entry);

// The block for the screen `machine` shows now, each line ending in a line feed.
std::string screen_words(Machine& machine);

}  // namespace pc
