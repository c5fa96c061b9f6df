// The run-length decoders over bytes in memory, the vector forms and the plain one, each against
// the rules applied one token at a time: random streams of every kind of token, stopped,
// cut short and asked for more or fewer bytes than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gxkit/run_length.h"

namespace {

struct Result {
  std::vector<uint8_t> out;
  size_t read = 0;
  uint32_t run_left = 0;
  uint8_t value = 0;
};

// The rules, a token at a time.
Result by_the_rules(const std::vector<uint8_t>& in, size_t stop, size_t end, uint32_t count) {
  Result r;
  size_t p = 0;
  while (r.out.size() < count && p < stop) {
    const uint8_t b = in[p];
    if (b < 0xC0) {
      r.out.push_back(b);
      ++p;
      continue;
    }
    if (p + 1 >= end) break;
    const uint32_t n = (b & 0x3F) != 0 ? (b & 0x3F) : 65536;
    const uint8_t v = in[p + 1];
    p += 2;
    const uint32_t m = std::min<uint32_t>(n, count - static_cast<uint32_t>(r.out.size()));
    r.out.insert(r.out.end(), m, v);
    if (n > m) {
      r.run_left = n - m;
      r.value = v;
    }
  }
  r.read = p;
  return r;
}

using Decoder = void (*)(gx::rle::Span&, const uint8_t*, const uint8_t*);

constexpr size_t kGuard = 80;

// Decodes into a buffer with guard bytes behind what is wanted; the input is a copy that ends
// at `end`, so that a read past it is a fault under the sanitizers.
Result run(Decoder decode, const std::vector<uint8_t>& stream, size_t stop, size_t end,
           uint32_t count, std::string* fault) {
  std::vector<uint8_t> in(stream.begin(), stream.begin() + static_cast<long>(end));
  std::vector<uint8_t> out(count + kGuard, 0xEE);
  gx::rle::Span s{in.data(), out.data(), count};
  decode(s, in.data() + stop, in.data() + end);
  Result r;
  const size_t written = static_cast<size_t>(s.out - out.data());
  if (written + s.count != count) *fault = "written and left do not add up";
  for (size_t i = count; i < out.size(); ++i) {
    if (out[i] != 0xEE) *fault = "wrote past what was wanted at " + std::to_string(i - count);
  }
  r.out.assign(out.begin(), out.begin() + static_cast<long>(std::min(written, out.size())));
  r.read = static_cast<size_t>(s.in - in.data());
  r.run_left = s.run_left;
  r.value = s.value;
  return r;
}

struct Random {
  uint32_t seed;
  uint32_t operator()(uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  }
};

// Lone bytes, runs of every count (the 64-byte store's edges most), data bytes from 0xC0 up so
// that run bytes and data bytes stand in long stretches, and now and then a 65536 run.
std::vector<uint8_t> random_stream(Random& random, size_t tokens) {
  static const uint8_t kCounts[] = {1, 1, 1, 2, 3, 15, 16, 17, 31, 32, 33, 62, 63};
  std::vector<uint8_t> s;
  const uint32_t high_data = random(4);  // how often a data byte is itself from 0xC0 up
  for (size_t t = 0; t < tokens; ++t) {
    const uint32_t kind = random(16);
    if (kind < 7) {
      s.push_back(static_cast<uint8_t>(random(0xC0)));
    } else if (kind < 15) {
      const uint8_t count = kind < 11 ? kCounts[random(sizeof kCounts)] : 1 + random(63);
      s.push_back(static_cast<uint8_t>(0xC0 | count));
      s.push_back(static_cast<uint8_t>(random(4) < high_data ? 0xC0 + random(64) : random(256)));
    } else if (random(8) == 0) {
      s.push_back(0xC0);
      s.push_back(static_cast<uint8_t>(random(256)));
    } else {
      for (uint32_t n = 1 + random(70); n != 0; --n) s.push_back(0xC1);  // C1 C1 pairs
    }
  }
  return s;
}

void check_decoder(Decoder decode, uint32_t seed) {
  Random random{seed};
  for (int round = 0; round < 400; ++round) {
    const std::vector<uint8_t> stream = random_stream(random, 1 + random(round < 200 ? 40 : 900));
    // Cut anywhere (between a run byte and its data byte too), stop a little before the end
    // or at it, and want a few bytes, about all of them, or more than there are.
    const size_t end =
        stream.size() - random(static_cast<uint32_t>(std::min<size_t>(stream.size(), 8)));
    const size_t stop = end - random(static_cast<uint32_t>(std::min<size_t>(end, 24)) + 1);
    const uint32_t whole =
        static_cast<uint32_t>(by_the_rules(stream, stop, end, 1u << 22).out.size());
    const uint32_t counts[] = {random(64), whole, whole + 1 + random(100), random(whole + 1)};
    for (uint32_t count : counts) {
      std::string fault;
      const Result got = run(decode, stream, stop, end, count, &fault);
      const Result want = by_the_rules(stream, stop, end, count);
      const std::string where = "round " + std::to_string(round) + ", " +
                                std::to_string(stream.size()) + " bytes, stop " +
                                std::to_string(stop) + ", end " + std::to_string(end) + ", count " +
                                std::to_string(count);
      ASSERT_EQ(fault, "") << where;
      ASSERT_EQ(got.read, want.read) << where;
      ASSERT_EQ(got.out.size(), want.out.size()) << where;
      ASSERT_TRUE(got.out == want.out) << where;
      ASSERT_EQ(got.run_left, want.run_left) << where;
      if (want.run_left != 0) {
        ASSERT_EQ(got.value, want.value) << where;
      }
    }
  }
}

TEST(RunLength, PlainDecoderFollowsTheRules) {
  check_decoder(gx::rle::decode_runs_plain, 99);
}

// The vector decoders this build has: AVX2 natively where the processor runs it, the 128-bit
// one in the page's build.
struct VectorDecoder {
  const char* name;
  bool available;
  Decoder decode;
};

std::vector<VectorDecoder> vector_decoders() {
  return {{"AVX2", gx::rle::avx2_runs_available(), gx::rle::decode_runs_avx2},
          {"SIMD128", gx::rle::simd128_runs_available(), gx::rle::decode_runs_simd128}};
}

TEST(RunLength, VectorDecodersFollowTheRules) {
  int ran = 0;
  for (const VectorDecoder& d : vector_decoders()) {
    if (!d.available) continue;
    SCOPED_TRACE(d.name);
    check_decoder(d.decode, 99);
    check_decoder(d.decode, 4242);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "this build runs no vector decoder";
}

TEST(RunLength, VectorDecodersGiveThePlainBytesOnLongStreams) {
  int ran = 0;
  for (const VectorDecoder& d : vector_decoders()) {
    if (!d.available) continue;
    SCOPED_TRACE(d.name);
    Random random{7};
    for (int round = 0; round < 20; ++round) {
      const std::vector<uint8_t> stream = random_stream(random, 20000);
      const uint32_t count = 1u << 20;
      std::string fault;
      const Result plain =
          run(gx::rle::decode_runs_plain, stream, stream.size(), stream.size(), count, &fault);
      const Result vector = run(d.decode, stream, stream.size(), stream.size(), count, &fault);
      ASSERT_EQ(fault, "");
      ASSERT_EQ(vector.read, plain.read) << round;
      ASSERT_TRUE(vector.out == plain.out) << round;
      ASSERT_EQ(vector.run_left, plain.run_left) << round;
    }
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "this build runs no vector decoder";
}

}  // namespace
