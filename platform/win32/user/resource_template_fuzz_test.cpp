// Replays the menu and accelerator template fuzz entry over its seed corpus
// and a seeded set of mutations of each seed (flipped bytes, cut ends), so
// the readers' bounds are exercised under AddressSanitizer on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> TemplateSeeds() {
  const std::filesystem::path dir =
      std::filesystem::path(std::getenv("VELMORA_TEST_SOURCE_DIR")) / "fuzz/corpus/resource_template";
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST(ResourceTemplateFuzzReplay, TheSeedsReadAsBuiltAndTheirMutationsStayInsideTheirBytes) {
  const std::vector<std::vector<uint8_t>> seeds = TemplateSeeds();
  ASSERT_GE(seeds.size(), 3u);
  int menus = 0, tables = 0;
  for (const std::vector<uint8_t> &seed : seeds) {
    if (seed[0] % 2 == 0) {
      if (HMENU menu = LoadMenuTemplate(seed.data() + 1, seed.size() - 1)) {
        ++menus;
        EXPECT_EQ(GetMenuItemCount(menu), 2);
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetSubMenu(menu, 1), 0)), 1);
        DestroyMenu(menu);
      }
    } else if (HACCEL table = LoadAcceleratorTemplate(seed.data() + 1, seed.size() - 1)) {
      ++tables;
      EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 3);
      DestroyAcceleratorTable(table);
    }
  }
  EXPECT_EQ(menus, 1);  // the cut-short seed reads as nothing
  EXPECT_EQ(tables, 1);
  std::mt19937 random(7207);
  for (const std::vector<uint8_t> &seed : seeds)
    for (int round = 0; round < 500; ++round) {
      std::vector<uint8_t> input = seed;
      const int flips = 1 + int(random() % 4);
      for (int i = 0; i < flips && input.size() > 1; ++i)
        input[1 + random() % (input.size() - 1)] = static_cast<uint8_t>(random());
      if (random() % 3 == 0) input.resize(1 + random() % input.size());
      // Exactly the input's bytes, so a read past them is caught.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size()]);
      std::copy(input.begin(), input.end(), exact.get());
      EXPECT_EQ(LLVMFuzzerTestOneInput(exact.get(), input.size()), 0);
    }
}

}  // namespace
