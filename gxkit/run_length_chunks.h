// What the vector run-length decoders share whatever their width: the table that packs pairs,
// the writing of a list of pairs and the loop that takes the stream a few steps at a time. A
// decoder supplies its width as a `Lanes` type:
//   Vec                            the vector one step reads;
//   kStepBytes, kStepsAChunk       bytes a step, steps between two writes of the list;
//   Vec zero()                     the bytes before the first step;
//   Step step(p, &carry, &prior, out)  one step's tokens to pairs at `out`;
//   uint8_t* write_pair(pair, dst) one pair's bytes, the next write position returned.
// The including file defines TESS_RLE_TARGET first: the target attribute its vector functions
// carry (empty where the whole file is built for the vectors). Everything here is the file's
// own (an unnamed namespace), so each decoder gets its own copy built for its target.
#pragma once

#include <cstdint>
#include <cstring>

#include "run_length.h"

#ifndef TESS_RLE_TARGET
#error "define TESS_RLE_TARGET before including run_length_chunks.h"
#endif

namespace gx::rle {
namespace {

// What every pair's stores reach past its own bytes.
constexpr uint32_t kOvershoot = 64;

// For each mask of 8 pairs, the byte shuffle that packs the pairs it names to the front (an
// index of 0x80 gives a zero byte).
struct PackTable {
  uint8_t shuffle[256][16];
};

constexpr PackTable make_pack_table() {
  PackTable t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i) {
      if (mask & (1 << i)) {
        t.shuffle[mask][2 * n] = static_cast<uint8_t>(2 * i);
        t.shuffle[mask][2 * n + 1] = static_cast<uint8_t>(2 * i + 1);
        ++n;
      }
    }
    for (int j = 2 * n; j < 16; ++j) t.shuffle[mask][j] = 0x80;
  }
  return t;
}

alignas(16) constexpr PackTable kPack = make_pack_table();

// One step's tokens: pairs written to the list and the bytes they decode to, or a 65536 run
// among them (nothing written).
struct Step {
  uint32_t pairs;
  uint32_t bytes;
  bool zero_run;
};

// The pairs are read four to a load: a load from the list issued behind a stream of stores
// can be taken for a read of one of them (their addresses alike in the low 12 bits) and
// wait for it, and how often that happens turns on where the list and the picture happen
// to lie; fewer loads keep the pace from depending on it.
template <class Lanes>
TESS_RLE_TARGET inline uint8_t* write_pairs(const uint16_t* pairs, uint32_t n, uint8_t* dst) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t four;
    std::memcpy(&four, pairs + i, 8);
    dst = Lanes::write_pair(static_cast<uint32_t>(four & 0xFFFF), dst);
    dst = Lanes::write_pair(static_cast<uint32_t>((four >> 16) & 0xFFFF), dst);
    dst = Lanes::write_pair(static_cast<uint32_t>((four >> 32) & 0xFFFF), dst);
    dst = Lanes::write_pair(static_cast<uint32_t>(four >> 48), dst);
  }
  for (; i < n; ++i) dst = Lanes::write_pair(pairs[i], dst);
  return dst;
}

// The stream a chunk of steps at a time while enough bytes are wanted for every store to stay
// within them; a 65536 run, and the tail, go the plain way.
template <class Lanes>
TESS_RLE_TARGET inline void decode_chunks(Span& s, const uint8_t* stop, const uint8_t* end) {
  constexpr int kStepBytes = Lanes::kStepBytes;
  // Each step may pack kStepBytes pairs, and its last store reaches 8 pairs on.
  alignas(32) uint16_t pairs[Lanes::kStepsAChunk * kStepBytes + 8];
  const uint8_t* p = s.in;
  uint8_t* out = s.out;
  uint32_t count = s.count;
  uint32_t carry = 0;
  typename Lanes::Vec prior = Lanes::zero();
  while (s.run_left == 0) {
    bool zero_run = false;
    while (count > kOvershoot && stop - p >= kStepBytes) {
      const uint8_t* q = p;
      uint32_t c = carry, n = 0, bytes = 0;
      typename Lanes::Vec last = prior;
      for (int i = 0; i < Lanes::kStepsAChunk && stop - q >= kStepBytes; ++i) {
        const Step st = Lanes::step(q, &c, &last, pairs + n);
        if (st.zero_run) {
          zero_run = true;
          break;
        }
        q += kStepBytes;
        n += st.pairs;
        bytes += st.bytes;
      }
      // Near the end of what is wanted the stores would reach past it: the plain way.
      if (bytes + kOvershoot > count) {
        zero_run = false;
        break;
      }
      out = write_pairs<Lanes>(pairs, n, out);
      count -= bytes;
      p = q;
      carry = c;
      prior = last;
      if (zero_run) break;
    }
    // A run byte that ended the last step is the plain way's first token.
    s.in = p - carry;
    s.out = out;
    s.count = count;
    if (!zero_run) break;
    // A 65536 run: the plain way, up to the end of its step.
    decode_runs_plain(s, p + kStepBytes, end);
    p = s.in;
    out = s.out;
    count = s.count;
    carry = 0;
  }
  if (s.run_left == 0) decode_runs_plain(s, stop, end);
}

}  // namespace
}  // namespace gx::rle
