// A back end for platform tests: a clock moved by hand, keys handed in when the program
// blocks, and a record of what the machine reported.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace pc::testing {

class FakeBackend : public Backend {
 public:
  uint64_t cycles = 0;
  std::deque<uint16_t> keys_on_wait;  // typed one at a time when the program blocks
  std::vector<SpeakerChange> changes;
  int key_waits = 0;
  int keyboard_polls = 0;
  int clock_polls = 0;

  uint64_t now() override { return cycles; }
  void clock_polled() override { ++clock_polls; }
  void sleep_until(uint64_t c) override {
    if (c > cycles) cycles = c;
  }
  void keyboard_polled() override { ++keyboard_polls; }
  void wait_key() override {
    ++key_waits;
    if (keys_on_wait.empty()) throw ProgramExit{3};
    machine().type_key(keys_on_wait.front());
    keys_on_wait.pop_front();
  }
  void speaker_changed(const SpeakerChange& change) override { changes.push_back(change); }
};

// Attaches a fresh fake back end to the machine and resets it; collects the trace.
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
