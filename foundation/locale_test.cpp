// CLocale over the language library loaded from the program's directory: the
// system locale, a DOS driver, the engine branch through registered engine
// calls, and the case and comparison helpers.
#include "foundation/locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/engine_language_driver.h"
#include "foundation/language_library.h"
#include "foundation/system_locale.h"
#include "platform/win32/kernel/module.h"

namespace {

class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZL_InitClient(1, 1, 1), 0); }
  void TearDown() override {
    SetCurrentLocale(std::make_unique<CLocale>());
    ZL_Exit();
  }

  // A failed ASSERT in a helper returns from the helper only: the test body goes on, with the
  // locale that was current before.
  void MakeCurrent(const char *name) {
    std::unique_ptr<CLocale> locale;
    ASSERT_EQ(CLocale::NewLocale(locale, name), 0) << name;
    SetCurrentLocale(std::move(locale));
  }
};

TEST_F(LocaleTest, SystemLocaleIsWindowsCodePage1252) {
  MakeCurrent("");
  const LocaleDescriptor *d = CurrentLocale().Descriptor();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id, 0);
  EXPECT_STREQ(d->name, "SYSLOCALE");
  EXPECT_STREQ(d->description, "");
  EXPECT_EQ(d->platform, kPlatformWindows);
  EXPECT_EQ(d->codePage, 1252);
  EXPECT_EQ(d->collation, 1);
  EXPECT_STREQ(CurrentLocale().CharacterSetName(), "WIN1252");

  // In code page 1252 the bytes E9 and C0 are an accented e and an A with a grave. Native text is
  // ANSI already under the system locale, so the first conversion changes nothing. The OEM
  // conversion finds the e at 82 and puts a plain A for the letter its set lacks.
  std::string text = "Caf\xE9 \xC0";
  EXPECT_EQ(LocaleNativeToAnsi(text.data()), 0);
  EXPECT_EQ(text, "Caf\xE9 \xC0");  // unchanged
  EXPECT_EQ(LocaleAnsiToOem(text.data()), 0);
  EXPECT_EQ(text, "Caf\x82 A");  // the Windows OEM conversion
  EXPECT_EQ(LocaleOemToAnsi('\x82'), '\xE9');
}

// Runs without the fixture, so the library is not initialised beforehand by SetUp and the module
// handle shows what the open and close calls do by themselves.
TEST(SystemLocale, ItsEndRunsTheLibrarysExitAndFreesTheLibrary) {
  OpenSystemLocale();
  EXPECT_NE(CurrentLocale().Descriptor(), nullptr);
  EXPECT_NE(GetModuleHandleA("ZLW32.DLL"), nullptr);
  CloseSystemLocale();
  EXPECT_EQ(CurrentLocale().Descriptor(), nullptr) << "the default locale again";
  EXPECT_EQ(GetModuleHandleA("ZLW32.DLL"), nullptr);
}

TEST_F(LocaleTest, DosDriverConvertsThroughTheLibrary) {
  MakeCurrent("KR437US");
  const LocaleDescriptor *d = CurrentLocale().Descriptor();
  EXPECT_EQ(d->platform, kPlatformDos);
  EXPECT_EQ(d->codePage, 437);
  EXPECT_EQ(d->id, 5);
  EXPECT_STREQ(d->name, "KR437US");
  EXPECT_STREQ(d->description, "Koral 437 English");
  EXPECT_EQ(d->info, 1);
  EXPECT_EQ(d->collation, 1);

  // Each row runs one conversion into a separate buffer and compares both the text and the result.
  // In the row with the euro sign two characters are substituted, the A with a grave and the euro,
  // yet the result expected is 1.
  struct Case {
    int (*convert)(char *, const char *);
    const char *from;
    const char *to;
    int lost;
  } cases[] = {
      {LocaleAnsiToOem, "Caf\xE9", "Caf\xE9", 0},            // native text is OEM already
      {LocaleNativeToAnsi, "Caf\x82 \x8E", "Caf\xE9 \xC4", 0},
      {LocaleAnsiToNative, "Caf\xE9 \xC4", "Caf\x82 \x8E", 0},
      {LocaleAnsiToNative, "\xC0 \x80", "A ?", 1},            // lost: no A grave, no euro in 437
      {LocaleWindowsToInternal, "\xE9", "\x82", 0},
      {LocaleInternalToWindows, "\x82", "\xE9", 0},
  };
  for (const auto &c : cases) {
    char out[32];
    EXPECT_EQ(c.convert(out, c.from), c.lost) << c.from;
    EXPECT_STREQ(out, c.to) << c.from;
  }
  // The buffer is source and target at once. Count 1 changes the first byte and leaves the second
  // as E9; count 0 changes nothing, unlike length 0 in EngineConvert below, which stands for the
  // whole text.
  char counted[] = "\xE9\xE9";
  EXPECT_EQ(LocaleAnsiToNative(counted, counted, 1), 0);
  EXPECT_STREQ(counted, "\x82\xE9");
  EXPECT_EQ(LocaleAnsiToNative(counted, counted, 0), 0);
  EXPECT_STREQ(counted, "\x82\xE9");
  EXPECT_EQ(LocaleNativeToAnsi('\x82'), '\xE9');
}

TEST_F(LocaleTest, UnknownDriverReportsTheLibrarysResult) {
  // The pointer starts out filled, so that the null check below proves that a failed NewLocale
  // clears it.
  std::unique_ptr<CLocale> locale = std::make_unique<CLocale>();
  EXPECT_EQ(CLocale::NewLocale(locale, "NOSUCH"), ZL_ERR_UNKNOWN_DRIVER);
  EXPECT_EQ(locale, nullptr);
}

// A stand-in for the engine's language-driver functions: it opens one
// descriptor of platform 1 and converts by swapping case, counting each "!"
// as lost.
LocaleDescriptor engineDescriptor;
// A running total that nothing resets: another test that closes engine drivers would have to set
// it back or compare differences.
int engineCloses = 0;
uint16_t EngineConvert(LocaleDescriptor *, char *out, const char *in, uint32_t length, uint32_t *lost) {
  // Length 0 means the text up to and including its NUL, so the output is terminated too. With a
  // given length exactly that many bytes are written and no NUL is added. Each byte is read before
  // its place is written, so both pointers may name one buffer.
  size_t n = length ? length : std::strlen(in) + 1;
  *lost = 0;
  for (size_t i = 0; i < n; ++i) {
    *lost += in[i] == '!';
    out[i] = std::isupper(static_cast<unsigned char>(in[i])) ? char(std::tolower(in[i])) : char(std::toupper(in[i]));
  }
  return 0;
}
// The entries are filled in by position and must keep the order of the struct's members. Both
// openers hand out the same static descriptor, so a test has to set it up before a driver is
// opened.
const EngineLanguageDriverCalls kFakeEngine = {
    [](const char *, LocaleDescriptor **d) -> uint16_t {
      *d = &engineDescriptor;
      return 0;
    },
    [](LocaleDescriptor **) -> uint16_t {
      ++engineCloses;
      return 0;
    },
    [](uint32_t, LocaleDescriptor **d) -> uint16_t {
      *d = &engineDescriptor;
      return 0;
    },
    EngineConvert,
    EngineConvert,
    [](LocaleDescriptor *, char c) { return c; },
    [](LocaleDescriptor *, char c) { return c; },
};

TEST_F(LocaleTest, EngineDriversConvertThroughTheEngine) {
  // Must come before the engine calls are registered: without them OpenDriver answers with its own
  // result and leaves the locale without a descriptor.
  CLocale withoutEngine;
  EXPECT_EQ(withoutEngine.OpenDriver("KR437US"), kEngineDriverUnavailable);
  EXPECT_EQ(withoutEngine.Descriptor(), nullptr);

  ZLHLOCALE handle = 0;
  // The engine's descriptor borrows a real handle from the language library, opened for the same
  // driver name that the locale asks for below.
  ASSERT_EQ(ZL_OpenLocaleWithLDName(&handle, ZL_OPEN_STANDARD, "KR850WE"), 0);
  engineDescriptor = LocaleDescriptor{};
  engineDescriptor.platform = kPlatformDos;
  engineDescriptor.localeHandle = handle;
  RegisterEngineLanguageDriverCalls(&kFakeEngine);
  {
    // The inner scope destroys the locale, and so closes its driver, while the engine calls are
    // still registered; the close is counted right after it.
    CLocale locale;
    ASSERT_EQ(locale.OpenDriver("KR850WE"), 0);
    EXPECT_STREQ(locale.CharacterSetName(), "DOS850");
    char text[] = "Ab!";
    EXPECT_EQ(locale.AnsiToNative(text, text), 1);
    EXPECT_STREQ(text, "aB!");
    EXPECT_EQ(locale.NativeToOem(text, text), 0);  // a DOS locale's native text is OEM
    EXPECT_STREQ(text, "aB!");
  }
  EXPECT_EQ(engineCloses, 1);
  // The registration outlives the test, so it is taken back for those that follow.
  RegisterEngineLanguageDriverCalls(nullptr);
}

TEST_F(LocaleTest, CaseHelpersOnAnsiLetters) {
  EXPECT_EQ(CharToUpper('\xE9'), '\xC9');
  EXPECT_EQ(CharToLower('\xD6'), '\xF6');
  EXPECT_TRUE(CharIsAlpha('\xE7'));
  EXPECT_TRUE(CharIsLower('\xE7'));
  EXPECT_FALSE(CharIsAlphaNumeric('-'));
  char text[] = "\xE0 la fa\xE7on";
  StringToUpper(text);
  EXPECT_STREQ(text, "\xC0 LA FA\xC7ON");
  // Length 0 leaves the buffer alone; it does not mean "up to the NUL" here.
  BufferToLower(text, 0);
  EXPECT_STREQ(text, "\xC0 LA FA\xC7ON");
  // Four bytes are the accented A, the blank, L and A; the capitals after them stay.
  BufferToLower(text, 4);
  EXPECT_STREQ(text, "\xE0 la FA\xC7ON");
}

TEST_F(LocaleTest, ComparisonsInTheUserLocale) {
  MakeCurrent("");
  EXPECT_EQ(CompareStringsLocale("same", 4, "same", 4), 0);
  EXPECT_EQ(CompareStringsLocale("abc", 3, "abd", 3), -1);
  // The base letters are equal, so the accents decide, and the accented text sorts after the plain
  // one.
  EXPECT_EQ(CompareStringsLocale("\xE9t\xE9", 3, "ete", 3), 1);
  EXPECT_EQ(CompareStringsLocale("ab", 2, "abXY", 2), 0);
  EXPECT_EQ(CompareStringsNoCaseN("ABCx", "abcy", 3), 0);
  EXPECT_EQ(CompareStringsNoCaseN("ab", "abc", 10), -1);  // the shorter text ends at its NUL
  // By byte value a (61) would come after B (42); the expected -1 shows an alphabetical order.
  EXPECT_EQ(CompareStrings("a", "B"), -1);
  EXPECT_EQ(CompareStringsNoCase("\xC9T\xC9", "\xE9t\xE9"), 0);

  EXPECT_TRUE(EqualsNoCaseLocale("\xC9t\xE9", "\xE9T\xC9"));
  EXPECT_FALSE(EqualsNoCaseLocale("text", "texts"));
  EXPECT_TRUE(EqualsNoCaseLocale("text", "TEXTS", 4));
  // Count 5 takes in the NUL of both texts, which match there too.
  EXPECT_TRUE(EqualsNoCaseLocale("text", "TEXT", 5));
  EXPECT_FALSE(EqualsNoCaseLocale("tax", "TEXT", 3));
}

TEST_F(LocaleTest, EnvironmentValuesArriveAsAnsi) {
  MakeCurrent("");
  // Byte 82 is the accented e in the OEM set and has to arrive as E9, its ANSI value.
  setenv("VELMORA_TEST_VALUE", "Caf\x82", 1);  // OEM text in the environment
  const char *value = GetEnvironmentValue("VELMORA_TEST_VALUE");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "Caf\xE9");
  unsetenv("VELMORA_TEST_VALUE");
  EXPECT_EQ(GetEnvironmentValue("VELMORA_TEST_VALUE"), nullptr);
}

}  // namespace
