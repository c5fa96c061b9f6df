#include "machine/layer_state.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// One kind of state in the fixed slot, two numbered at their first use.
struct Fixed {
  static constexpr size_t kLayerSlot = 0;
  int value = 1;
};
struct First {
  int value = 2;
};
struct Second {
  int value = 3;
};

TEST(LayerStateTest, EveryKindHasItsOwnStateMadeAfreshAfterClear) {
  LayerState layers;
  layers.get<First>().value = 20;  // numbered before and after the fixed one is first asked for
  layers.get<Fixed>().value = 10;
  layers.get<Second>().value = 30;
  EXPECT_EQ(layers.get<Fixed>().value, 10);
  EXPECT_EQ(layers.get<First>().value, 20);
  EXPECT_EQ(layers.get<Second>().value, 30);
  layers.clear();
  EXPECT_EQ(layers.get<Fixed>().value, 1);
  EXPECT_EQ(layers.get<First>().value, 2);
  EXPECT_EQ(layers.get<Second>().value, 3);
}

}  // namespace
}  // namespace pc
