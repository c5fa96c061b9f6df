#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace pc {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_caught{0};
struct sigaction g_previous[3];

extern "C" void on_stop_signal(int signal) {
  g_caught.store(signal);
}

}  // namespace

void catch_stop_signals() {
  g_caught.store(0);
  struct sigaction action {};
  action.sa_handler = &on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

void release_stop_signals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

int caught_stop_signal() {
  return g_caught.load();
}

}  // namespace pc
