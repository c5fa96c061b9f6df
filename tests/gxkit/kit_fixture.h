// The kit's tests on a fresh machine with a fake back end, the keyboard watch off before and
// after each test so that no test inherits another's.
#pragma once

#include <gtest/gtest.h>

#include "gxkit/gxkit.h"
#include "machine/machine.h"
#include "tests/support/fake_backend.h"

namespace gx::testing {

class KitTest : public ::testing::Test {
 protected:
  pc::testing::FakeBackend backend;
  void SetUp() override {
    pc::machine().attach(&backend);
    pc::machine().reset();
    gx::GXKEYCHECK(0);
  }
  void TearDown() override {
    gx::GXKEYCHECK(0);
    pc::machine().attach(nullptr);
  }
};

}  // namespace gx::testing
