/*
 * Compares drawn text pixel by pixel with the 8x8 font table, a string glyph by glyph up to the
 * first mismatch.
 */
#include "tests/demos/demo_support.h"

#include "machine/video_card.h"

namespace demotest {

using scenario::Snapshot;

::testing::AssertionResult glyph_at(const Snapshot& s, int x, int y, char ch, int scale, uint8_t fg,
                                    int bg) {
  // Without the cast, codes above 127 would index below the table where char is signed.
  const uint8_t* rows = pc::kFont8x8[static_cast<uint8_t>(ch)];
  for (int r = 0; r < 8 * scale; r++) {
    for (int c = 0; c < 8 * scale; c++) {
      // Bit 7 is the leftmost column: at scale 2, c = 5 falls in column 2, bit 5.
      bool set = (rows[r / scale] >> (7 - c / scale)) & 1;
      uint8_t got = s.at(x + c, y + r);
      // A negative bg leaves the clear pixels unchecked.
      if (set ? got != fg : (bg >= 0 && got != bg)) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure()
               << "glyph '" << ch << "' at (" << x << ", " << y << "): pixel (" << x + c << ", "
               << y + r << ") is " << int(got) << ", wanted " << (set ? int(fg) : bg);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult text_at(const Snapshot& s, int x, int y, const std::string& text,
                                   int scale, uint8_t fg, int bg) {
  for (size_t i = 0; i < text.size(); i++) {
    auto r = glyph_at(s, x + static_cast<int>(i) * 8 * scale, y, text[i], scale, fg, bg);
    if (!r) return r << " in \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace demotest
