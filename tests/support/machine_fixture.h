// A test fixture that attaches a fresh fake back end to the machine, resets it and collects
// the trace, and a look at the screen the card shows.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scenario.h"

namespace pc::testing {

// The screen as the card shows it now, in the form the scenario checks read.
inline scenario::Snapshot card_snapshot() {
  const VideoCard& card = machine().video;
  std::lock_guard<std::mutex> guard(card.lock());
  scenario::Snapshot s;
  s.w = card.mode().width;
  s.h = card.mode().height;
  s.px.resize(static_cast<size_t>(s.w) * s.h);
  card.scanout_indices(s.px.data());
  card.palette_rgb(s.palette);
  return s;
}

class MachineTest : public ::testing::Test {
 protected:
  FakeBackend backend;
  std::FILE* trace_file = nullptr;

  void SetUp() override {
    machine().attach(&backend);
    machine().reset();
    trace_file = std::tmpfile();
    machine().set_trace(trace_file);
  }
  void TearDown() override {
    machine().set_trace(nullptr);
    machine().attach(nullptr);
    if (trace_file != nullptr) std::fclose(trace_file);
  }
  std::string trace_text() {
    std::fflush(trace_file);
    std::rewind(trace_file);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, trace_file)) > 0) text.append(buffer, n);
    return text;
  }
};

}  // namespace pc::testing
