// Text from the command line or from a file, made safe to show in a one-line message: control
// bytes and bytes that are not UTF-8 become \xNN, so a message never drives the terminal.
#pragma once

#include <string>
#include <string_view>

namespace pc {

std::string escaped(std::string_view text);

}  // namespace pc
