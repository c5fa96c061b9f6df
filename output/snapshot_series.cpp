#include "output/snapshot_series.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "machine/machine.h"
#include "output/png_snapshot.h"

namespace pc {

SnapshotSeries::~SnapshotSeries() {
  if (index_ != nullptr) std::fclose(index_);
}

bool SnapshotSeries::open(const std::string& dir, std::string* error) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(dir, ec);
  if (!ec) std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) {
    *error = "cannot make the snapshot folder " + dir +
             (ec ? ": " + ec.message() : std::string(": not a folder"));
    return false;
  }
  dir_ = path.string();
  const std::string index_path = dir_ + "/index.tsv";
  index_ = std::fopen(index_path.c_str(), "w");
  if (index_ == nullptr) {
    *error = "cannot write " + index_path + ": " + std::strerror(errno);
    return false;
  }
  std::fputs("file\tmode\tms\twhy\n", index_);
  std::fflush(index_);
  return true;
}

void SnapshotSeries::take(const VideoCard& card, uint64_t cycles, const char* why) {
  if (index_ == nullptr) return;
  const ModeInfo& mode = card.mode();
  std::vector<uint8_t> pixels(static_cast<size_t>(mode.width) * mode.height);
  uint8_t palette[16][3];
  {
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(pixels.data());
    card.palette_rgb(palette);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", count_);
  std::string error;
  if (!write_indexed_png(dir_ + "/" + name, mode.width, mode.height, pixels.data(), palette,
                         &error) &&
      error_.empty()) {
    error_ = error;
  }
  const uint64_t ms = cycles * 1000 / kTimerHz;
  std::fprintf(index_, "%s\t0x%02x\t%llu\t%s\n", name, mode.bios_mode,
               static_cast<unsigned long long>(ms), why);
  std::fflush(index_);
  ++count_;
}

bool SnapshotSeries::finish(std::string* error) {
  if (index_ == nullptr) return true;
  // A write that failed on the way leaves its mark even if the last flush succeeds.
  const bool written = std::ferror(index_) == 0;
  const bool closed = std::fclose(index_) == 0;
  index_ = nullptr;
  if (!closed || !written) {
    *error = "cannot write " + dir_ + "/index.tsv";
    return false;
  }
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  return true;
}

}  // namespace pc
