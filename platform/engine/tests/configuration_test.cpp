// The configuration reader: files add to and replace the shipped defaults,
// and every malformed line or unknown section is reported with its line
// number while the rest still loads.
#include "platform/engine/src/configuration.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineConfiguration, ShippedDefaults) {
  Configuration c = Configuration::Defaults("C:\\APP\\SAMPLES");
  EXPECT_EQ(c.Value("\\drivers\\koral\\init", "langdriver"), "KR1252BIN");
  EXPECT_EQ(c.Value("DRIVERS\\KORAL\\TABLE CREATE", "LEVEL"), "5");
  EXPECT_EQ(c.Value("DRIVERS\\PARADOX\\INIT", "LANGDRIVER"), "PX437BIN");
  EXPECT_EQ(c.Value("DRIVERS\\PARADOX\\TABLE CREATE", "LEVEL"), "7");
  EXPECT_EQ(c.Value("DATABASES\\SAMPLES\\INFO", "PATH"), "C:\\APP\\SAMPLES");
  EXPECT_EQ(c.Aliases(), std::vector<std::string>{"SAMPLES"});
  EXPECT_TRUE(c.Problems().empty());
}

TEST(EngineConfiguration, BadLinesAreReportedByNumberAndTheRestLoads) {
  Configuration c = Configuration::Defaults("S");
  c.Merge(
      "level=3\n"                            // 1: before any section
      "[DATABASES\\DATA\\INFO]\n"            // 2
      "TYPE = STANDARD\n"                    // 3
      "this line has no equals sign\n"       // 4
      "=value without a name\n"              // 5
      "PATH=C:\\DATA\n"                      // 6
      "[DRIVERS\\KORAL]\n"                   // 7: a driver without a group
      "LANGDRIVER=KR437US\n"                 // 8: inside it, skipped with it
      "[DRIVERS\\KORAL\\TABLE CREATE\n"      // 9: no closing bracket
      "[engine]\n"                           // 10
      "cache mb=8\n"                         // 11
      "[SERVERS\\X\\INFO]\n",                // 12
      "site.cfg");
  EXPECT_EQ(c.Problems(), (std::vector<std::string>{
                              "site.cfg:1: entry \"LEVEL\" outside any section",
                              "site.cfg:4: malformed line \"this line has no equals sign\" (expected NAME=value)",
                              "site.cfg:5: malformed line \"=value without a name\" (expected NAME=value)",
                              "site.cfg:7: unknown section [DRIVERS\\KORAL]",
                              "site.cfg:9: malformed section line \"[DRIVERS\\KORAL\\TABLE CREATE\"",
                              "site.cfg:12: unknown section [SERVERS\\X\\INFO]",
                          }));
  EXPECT_EQ(c.Value("DATABASES\\DATA\\INFO", "TYPE"), "STANDARD");
  EXPECT_EQ(c.Value("DATABASES\\DATA\\INFO", "PATH"), "C:\\DATA");
  EXPECT_EQ(c.Value("ENGINE", "CACHE MB"), "8");
  EXPECT_EQ(c.Value("DRIVERS\\KORAL\\INIT", "LANGDRIVER"), "KR1252BIN") << "the skipped section changed nothing";
  EXPECT_EQ(c.Value("DRIVERS\\KORAL\\TABLE CREATE", "LEVEL"), "5");
  EXPECT_EQ(c.Aliases(), (std::vector<std::string>{"SAMPLES", "DATA"}));
}

// Lines end at each line feed and at the end of the text: a last line
// without one still counts, empty lines keep the numbering.
TEST(EngineConfiguration, LinesEndAtLineFeedsAndAtTheEndOfTheText) {
  struct Case {
    const char *text;
    std::vector<std::string> problems;
    const char *cache;  // ENGINE's CACHE MB afterwards (64 by default)
  } cases[] = {
      {"[ENGINE]\nCACHE MB=8", {}, "8"},
      {"[ENGINE]\n\nCACHE MB=7\n\n", {}, "7"},
      {"\n\n=x\n", {"t:3: malformed line \"=x\" (expected NAME=value)"}, "64"},
      {"=x", {"t:1: malformed line \"=x\" (expected NAME=value)"}, "64"},
      {"[ENGINE]\nCACHE MB=6\n=y", {"t:3: malformed line \"=y\" (expected NAME=value)"}, "6"},
      {"", {}, "64"},
  };
  for (const Case &k : cases) {
    Configuration c = Configuration::Defaults("S");
    c.Merge(k.text, "t");
    EXPECT_EQ(c.Problems(), k.problems) << k.text;
    EXPECT_EQ(c.Value("ENGINE", "CACHE MB"), k.cache) << k.text;
  }
}

}  // namespace
