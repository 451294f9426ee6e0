// Language drivers: the sort order of accented letters per driver against
// reviewed golden files, the descriptors the system reads, and conversions
// to and from the Windows set with losses counted or, for names, refused.
#include "platform/engine/src/language_driver.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/include/corda/engine.h"
#include "platform/langdrv/code_page.h"
#include "platform/langdrv/zlw32.h"

namespace {

// Accented and plain letters of the Western European languages; a driver's
// golden file lists those its set has, in the driver's order.
const char kSample[] =
    "a A á Á à À â Â ä Ä å Å ã Ã æ Æ b B c C ç Ç d D e E é É è È ê Ê ë Ë i I í Í ì Ì î Î ï Ï "
    "n N ñ Ñ o O ó Ó ò Ò ô Ô ö Ö õ Õ ø Ø s S ß u U ú Ú ù Ù û Û ü Ü y Y ÿ Ÿ z Z 0 9 _ -";

// Turns the sample into bytes of the driver's own code page, sorts those bytes with the driver's
// Compare, and turns them back into UTF-8 so that a golden file can be read by eye. The result is
// one line of letters separated by spaces.
std::string SortedSample(const LanguageDriver &driver) {
  // The page's name is a prefix and a number taken from the driver's entry: platform 1 with code
  // page 437 gives "DOS437", another platform with 1252 gives "WIN1252".
  const CodePage &page =
      *CodePage::Find((driver.Entry().platform == 1 ? "DOS" : "WIN") + std::to_string(driver.Entry().codePage));
  icu::UnicodeString sample = icu::UnicodeString::fromUTF8(kSample);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < sample.length(); ++i) {
    // Both a separating space and a letter the page lacks end up negative and are dropped, so each
    // golden file lists just what its set can hold.
    int b = sample[i] == u' ' ? -1 : page.FromUnicode(sample[i]);
    if (b >= 0) bytes.push_back(uint8_t(b));
  }
  // The sort compares one byte with one byte. std::sort does not preserve the order of equal
  // elements, so the golden text is stable only while Compare ranks no two sampled bytes as equal.
  std::sort(bytes.begin(), bytes.end(),
            [&](uint8_t a, uint8_t b) { return driver.Compare(&a, &b, 1) < 0; });
  icu::UnicodeString out;
  for (uint8_t b : bytes) out.append(UChar(page.ToUnicode(b))).append(u' ');
  std::string text;
  out.trim().toUTF8String(text);
  return text + "\n";
}

TEST(EngineLanguageDrivers, WeightTablesMatchTheReviewedOrders) {
  const std::string dir = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/platform/engine/testdata/weights/";
  for (const char *name : {"KR437BIN", "KR1252BIN", "KR1252WE"}) {
    const LanguageDriver *driver = LanguageDriver::Find(name);
    ASSERT_NE(driver, nullptr) << name;
    std::string actual = SortedSample(*driver);
    std::string path = dir + name + ".txt";
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // it is read back below. A regenerating run therefore compares the file with what it has just
    // written.
    if (std::getenv("VELMORA_REGENERATE_GOLDEN")) std::ofstream(path) << actual;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
  }
  // A binary driver's weights are its bytes; every driver's are a permutation.
  const LanguageDriver &binary = *LanguageDriver::Find("kr1252bin");
  for (int b = 0; b < 256; ++b) EXPECT_EQ(binary.Weight(uint8_t(b)), b);
  const LanguageDriver &western = *LanguageDriver::Find("KR1252WE");
  std::vector<bool> seen(256);
  // With 256 bytes and 256 slots, a weight given to two bytes would leave some slot unmarked, so
  // finding all of them marked proves that the weights are a permutation.
  for (int b = 0; b < 256; ++b) seen[western.Weight(uint8_t(b))] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
}

TEST(EngineLanguageDrivers, CaseTablesFollowTheSet) {
  const LanguageDriver &dos = *LanguageDriver::Find("KR437US");
  EXPECT_EQ(dos.Upper(0x87), 0x80) << "ç to Ç in code page 437";
  EXPECT_EQ(dos.Lower(0x80), 0x87);
  // A letter without a counterpart maps to itself.
  EXPECT_EQ(dos.Upper(0xA0), 0xA0) << "á has no capital in code page 437";
  EXPECT_EQ(dos.Upper('q'), 'Q');
}

TEST(EngineLanguageDrivers, DescriptorsAreSharedAndCounted) {
  EngineLanguageDriverDescriptor *first = nullptr, *second = nullptr;
  ASSERT_EQ(EngineOpenLanguageDriver("kr437bin", &first), kEngOk);
  ASSERT_EQ(EngineOpenLanguageDriver("KR437BIN", &second), kEngOk);
  // The name is matched whatever its case, and both opens must give the same pointer.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first->name, "KR437BIN");
  EXPECT_EQ(first->codePage, 437);
  EXPECT_EQ(first->platform, 1);
  EXPECT_EQ(first->collation, ZL_ORDER_BINARY);
  EXPECT_STREQ(first->description, "Koral 437 binary");
  // The system reads the set's name through the library with this handle.
  char set[32];
  ASSERT_EQ(ZL_GetHlocaleCharacterSetName(first->localeHandle, set), ZL_OK);
  EXPECT_STREQ(set, "DOS437");

  // Closing sets the caller's pointer to null, so the address is kept here to try a third close
  // after the two opens have been balanced.
  EngineLanguageDriverDescriptor *stale = first;
  ASSERT_EQ(EngineCloseLanguageDriver(&first), kEngOk);
  EXPECT_EQ(first, nullptr);
  ASSERT_EQ(EngineCloseLanguageDriver(&second), kEngOk);
  EXPECT_EQ(EngineCloseLanguageDriver(&stale), kEngNotApplicable) << "closed twice";
  EngineLanguageDriverDescriptor *none = nullptr;
  EXPECT_EQ(EngineOpenLanguageDriver("KR999", &none), kEngUnknownLanguageDriver);
}

TEST(EngineLanguageDrivers, ConversionsCountOrRefuseLosses) {
  EngineLanguageDriverDescriptor *dos = nullptr;
  ASSERT_EQ(EngineOpenLanguageDriver("KR437US", &dos), kEngOk);
  // "Çà€" in code page 1252: € has no place in 437 and becomes "?".
  const char ansi[] = "\xC7\xE0\x80";
  char out[8] = {};
  // Starts at a value the conversion would not give, so the 1 expected below must have been
  // written by the call.
  uint16_t lost = 9;
  ASSERT_EQ(EngineConvertCharactersWithLanguageDriver(dos, out, ansi, 0, &lost), kEngOk);
  EXPECT_STREQ(out, "\x80\x85?");
  EXPECT_EQ(lost, 1);
  char back[8] = {};
  // Converts the other way, from the driver's set to the Windows one. The count still holds 1 from
  // the call before, so this also shows that it is reset.
  ASSERT_EQ(EngineConvertCharactersWithLanguageDriver803(dos, back, "\x80\x85", 0, &lost), kEngOk);
  EXPECT_STREQ(back, "\xC7\xE0");
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(EngineOrdinal806(dos, 0xE9), 0x82) << "é";
  EXPECT_EQ(EngineOrdinal807(dos, 0x82), 0xE9);
  EXPECT_EQ(EngineCloseLanguageDriver(&dos), kEngOk);

  struct Case {
    const char *driver;
    bool fromAnsi;
    const char *source;
    ENGResult result;
    const char *converted;
  } cases[] = {
      {"KR437BIN", true, "CAF\xC9", kEngOk, "CAF\x90"},             // É exists in 437
      {"KR437BIN", true, "\xC1RBOL", kEngInvalidName, nullptr},    // Á does not
      {"KR437BIN", false, "CAF\x90", kEngOk, "CAF\xC9"},
      {"KR437BIN", false, "\xB0", kEngInvalidName, nullptr},       // a box-drawing shade
      {"KR1252WE", true, "\xC1RBOL", kEngOk, "\xC1RBOL"},
      {"NOSUCH", true, "A", kEngUnknownLanguageDriver, nullptr},
  };
  for (const auto &c : cases) {
    // The initial text shows whether a refused conversion wrote anything: after a failure it must
    // still be there.
    char name[261] = "unchanged";
    // fromAnsi picks the direction: true converts from the Windows set to the driver's, false the
    // reverse.
    ENGResult r = c.fromAnsi ? EngineConvertNameFromLanguageDriver(c.driver, c.source, name)
                             : EngineConvertNameLanguageDriver(c.driver, c.source, name);
    EXPECT_EQ(r, c.result) << c.driver << " " << c.source;
    EXPECT_STREQ(name, c.converted ? c.converted : "unchanged") << c.driver << " " << c.source;
  }
}

}  // namespace
