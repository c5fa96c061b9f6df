/*
 * Each call runs the core on its own port, clock at zero.
 */
#include "headless_port.h"

#include "core/core.h"

namespace pc {

int run_headless(Session& session) {
  HeadlessPort port(session.options().clock_seconds);
  Core core(session, port);
  return core.run();
}

}  // namespace pc
