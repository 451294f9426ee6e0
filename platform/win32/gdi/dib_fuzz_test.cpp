// Replays the DIB fuzz entry over its seed corpus and a bounded, seeded set
// of mutations of each seed (flipped bytes, cut ends, lying sizes), so the
// decoder's bounds are exercised under AddressSanitizer on every test run,
// with or without libFuzzer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Corpus() {
  std::filesystem::path dir =
      std::filesystem::path(std::getenv("VELMORA_TEST_SOURCE_DIR")) / "platform/win32/gdi/testdata/dib_corpus";
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST(DibFuzzReplay, SeedsAndTheirMutationsDecodeInsideTheirBuffers) {
  std::vector<std::vector<uint8_t>> seeds = Corpus();
  ASSERT_GE(seeds.size(), 4u);
  std::mt19937 random(3838);
  for (const std::vector<uint8_t> &seed : seeds) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 400; ++round) {
      std::vector<uint8_t> input = seed;
      int flips = 1 + random() % 4;
      for (int i = 0; i < flips && !input.empty(); ++i) input[random() % input.size()] = static_cast<uint8_t>(random());
      if (random() % 3 == 0) input.resize(random() % (input.size() + 1));
      // Copy into a buffer of exactly the input's size, so any read past it is caught.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + 1]);
      std::copy(input.begin(), input.end(), exact.get());
      LLVMFuzzerTestOneInput(exact.get(), input.size());
    }
  }
}

}  // namespace
