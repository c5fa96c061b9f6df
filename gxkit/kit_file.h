// The kit's file layer: DOS-style small handles over host files, or over bytes held in
// memory for fuzzing and tests. Reads never go past what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx::file {

constexpr uint16_t kNoHandle = 0xFFFF;

// A handle, or kNoHandle when the file cannot be opened for reading; only regular files
// (and memory files) are opened.
uint16_t open_read(const char* name);
// Why the last open_read of a host file failed: an errno value, or kNotRegular.
constexpr int kNotRegular = -1;
int last_open_error();
bool close(uint16_t handle);
bool valid(uint16_t handle);
// Bytes read at `pos` (fewer at the end of the file), or -1 for a bad handle.
long read_at(uint16_t handle, uint64_t pos, void* buffer, size_t bytes);
// The file's length, or -1 for a bad handle.
long long size(uint16_t handle);

}  // namespace gx::file
