// A machine reset is a power cycle for every layer: the graphics library, the kit and the
// runtime start from their defaults, whatever the last run left behind.
#include <gtest/gtest.h>

#include <vector>

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "gxkit/gxkit.h"
#include "tests/gxkit/gxl_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using ResetTest = pc::testing::MachineTest;

TEST_F(ResetTest, LayersForgetWhatTheLastRunSet) {
  int16_t driver = graphics::VGA;
  int16_t mode = graphics::VGAHI;
  graphics::initgraph(&driver, &mode, "");
  graphics::setcolor(3);
  dos::srand(77);
  ASSERT_EQ(gx::GXSETDISPLAY(7), gx::gxSUCCESS);
  ASSERT_EQ(gx::GXKEYCHECK(1), 0);
  gx::GXSETRANDOM(99);

  pc::machine().reset();

  EXPECT_EQ(graphics::getcolor(), 15);
  EXPECT_EQ(gx::GXGETDISPLAY(), -1);
  EXPECT_FALSE(gx::key_check()) << "the keyboard watch was still on";
  const int after_reset = dos::rand();
  const int16_t kit_after_reset = gx::GXRANDOM();
  dos::srand(1);
  EXPECT_EQ(dos::rand(), after_reset);
  gx::GXSETRANDOM(1);
  EXPECT_EQ(gx::GXRANDOM(), kit_after_reset);
}

TEST_F(ResetTest, ALentReadBufferIsNotUsedAfterAReset) {
  const gxtest::Pcx pcx = gxtest::make_pcx(16, 4, [](int x, int y) { return (x + y) & 15; });
  gxtest::MemoryLibrary lib("reset.gxl", gxtest::library({{"pic.pcx", pcx.bytes()}}));
  std::vector<uint8_t> lent(4096, 0xAA);
  ASSERT_EQ(gx::GXSETBUFFER(lent.data(), static_cast<uint16_t>(lent.size())), gx::gxSUCCESS);

  pc::machine().reset();

  gx::GXLIB handle{};
  ASSERT_EQ(gx::GXOPENLIB(1, lib.name(), &handle, nullptr, 0), gx::gxSUCCESS);
  gx::PCXHEADER header{};
  EXPECT_EQ(gx::PCXGETLIBHEADER(&handle, "pic.pcx", &header), gx::gxSUCCESS);
  gx::GXHEADER picture{};
  EXPECT_EQ(gx::PCXLIBIMAGE(0, &handle, "pic.pcx", &picture, 7), 7);
  gx::PCXFREEIMAGE(&picture);
  gx::GXCLOSELIB(&handle);
  EXPECT_EQ(lent, std::vector<uint8_t>(4096, 0xAA)) << "the kit read into a buffer it was lent "
                                                       "before the reset";
}

TEST_F(ResetTest, PicturesMadeBeforeAResetAreNoLongerTheKits) {
  gx::GXHEADER picture{};
  ASSERT_EQ(gx::GXCREATEVIRTUAL(0, &picture, 7, 64, 8), gx::gxSUCCESS);
  pc::machine().reset();
  // The memory went with the reset; the old header is refused, never freed twice.
  EXPECT_EQ(gx::GXDESTROYVIRTUAL(&picture), gx::gxERR_NOTVIRTUAL);
}

}  // namespace
