/*
 * Tests the trace and WAV paths against the inputs, each other and the snapshot folder, stopping
 * at the first clash, and loads a key script in blocks. Both functions report failure by returning
 * false with one line in *error.
 */
#include "file_checks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "output/file_identity.h"
#include "output/message_text.h"

namespace pc {

bool check_outputs(const Options& options, const std::vector<std::string>& inputs, int base,
                   std::string* error) {
  std::vector<std::pair<std::string, std::string>> outputs;  // option, path
  if (!options.trace_path.empty()) outputs.push_back({"--trace", options.trace_path});
  if (!options.wav_path.empty()) outputs.push_back({"--wav", options.wav_path});
  const auto shown = [](const std::string& option, const std::string& path) {
    return option + " " + escaped(path);
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto& [option, path] = outputs[i];
    for (const std::string& input : inputs) {
      if (same_file(path, input, base, base)) {
        *error = shown(option, path) + " is the input " + escaped(input) + "; refused";
        return false;
      }
    }
    // Looking back at earlier entries only meets each pair once: with both options set, --wav (i =
    // 1) is compared with --trace (j = 0).
    for (size_t j = 0; j < i; ++j) {
      if (same_file(path, outputs[j].second, base, base)) {
        *error = shown(option, path) + " is the same file as " +
                 shown(outputs[j].first, outputs[j].second) + "; refused";
        return false;
      }
    }
    // The snapshot folder is replaced as a whole at the end, with everything in it.
    if (!options.snap_dir.empty() && in_folder(path, options.snap_dir, base, base)) {
      *error = shown(option, path) + " lies in the snapshot folder " + escaped(options.snap_dir) +
               "; refused";
      return false;
    }
  }
  return true;
}

bool read_key_file(const std::string& path, std::string* text, std::string* error) {
  // Standard input is borrowed rather than opened here, so it is left open at the end.
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot read the key script " + escaped(path) + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  // After an error *text keeps whatever arrived before it.
  const bool ok = std::ferror(f) == 0;
  // The message is built before fclose, which may overwrite errno.
  if (!ok) *error = "cannot read the key script " + escaped(path) + ": " + std::strerror(errno);
  if (f != stdin) std::fclose(f);
  return ok;
}

}  // namespace pc
