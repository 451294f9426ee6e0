/*
 * Pins down the observable behaviour of the reference-counted string: extraction, searching,
 * editing, formatting, buffer access, sharing and resource loading. Broad groups of cases sit in
 * tables whose rows hold an input or a ready result beside the expected bytes, and a loop names
 * the row that fails. Sharing is checked by comparing text pointers, since equal text alone would
 * not tell a shared buffer from a copy. The tests build their own strings and can run in any
 * order; the one thing they change outside themselves is the resource module handle, which the
 * last test sets and clears again.
 */
#include "platform/mfc/string.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/mfc/exception.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/module.h"

namespace {

// Takes the counted length instead of stopping at a NUL, so a stray or missing byte behind an
// embedded NUL still makes a comparison fail.
std::string Bytes(const CString &s) { return std::string((LPCTSTR)s, (size_t)s.GetLength()); }

// A negative start moves to 0 without shortening the count: Mid(-3,4) gives four characters,
// "abcd", not the one that would remain if the count shrank too. Mid(1,INT_MAX) guards the
// clipping arithmetic, because start plus count does not fit in an int there. A start at or behind
// the end gives an empty string, not an exception.
TEST(CString, ExtractionClipsOutOfRangeRequests) {
  const CString s("abcdef");
  struct Case {
    const char *what;
    CString got;
    const char *want;
  } cases[] = {
      {"Mid(2,3)", s.Mid(2, 3), "cde"},
      {"Mid(2)", s.Mid(2), "cdef"},
      {"Mid(-3,4)", s.Mid(-3, 4), "abcd"},
      {"Mid(4,100)", s.Mid(4, 100), "ef"},
      {"Mid(6,1)", s.Mid(6, 1), ""},
      {"Mid(7)", s.Mid(7), ""},
      {"Mid(1,-1)", s.Mid(1, -1), ""},
      {"Mid(1,INT_MAX)", s.Mid(1, INT_MAX), "bcdef"},
      {"Left(0)", s.Left(0), ""},
      {"Left(-2)", s.Left(-2), ""},
      {"Left(3)", s.Left(3), "abc"},
      {"Left(99)", s.Left(99), "abcdef"},
      {"Right(2)", s.Right(2), "ef"},
      {"Right(-1)", s.Right(-1), ""},
      {"Right(6)", s.Right(6), "abcdef"},
      {"SpanIncluding", s.SpanIncluding("cba"), "abc"},
      {"SpanIncluding none", s.SpanIncluding("xyz"), ""},
      {"SpanExcluding", s.SpanExcluding("dx"), "abc"},
      {"SpanExcluding none", s.SpanExcluding("xyz"), "abcdef"},
  };
  for (const Case &c : cases) EXPECT_EQ(Bytes(c.got), c.want) << c.what;
}

// The start position itself is searched, so Find('a',5) finds the last letter of "banana". Start 6
// equals the length: no character is left to find, but the empty text still matches there, and
// only at 7 does it fail too. A negative start finds nothing; unlike in Mid, it is not moved to 0.
TEST(CString, FindVariants) {
  const CString s("banana");
  struct Case {
    const char *what;
    int got, want;
  } cases[] = {
      {"Find(a)", s.Find('a'), 1},
      {"Find(a,2)", s.Find('a', 2), 3},
      {"Find(a,5)", s.Find('a', 5), 5},
      {"Find(a,6)", s.Find('a', 6), -1},
      {"Find(a,-1)", s.Find('a', -1), -1},
      {"Find(z)", s.Find('z'), -1},
      {"Find(na)", s.Find("na"), 2},
      {"Find(na,3)", s.Find("na", 3), 4},
      {"Find(na,5)", s.Find("na", 5), -1},
      {"Find(empty)", s.Find(""), 0},
      {"Find(empty,6)", s.Find("", 6), 6},
      {"Find(empty,7)", s.Find("", 7), -1},
      {"ReverseFind(a)", s.ReverseFind('a'), 5},
      {"ReverseFind(b)", s.ReverseFind('b'), 0},
      {"ReverseFind(z)", s.ReverseFind('z'), -1},
      {"FindOneOf(nz)", s.FindOneOf("nz"), 2},
      {"FindOneOf(xyz)", s.FindOneOf("xyz"), -1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A target string is a set of characters, not a prefix or suffix: "=-" strips "-=" from the left
// and stops at "+". In the last row the literal is split after \xA0 because a hex escape takes in
// all hex digits that follow, and a, b and c are hex digits.
TEST(CString, TrimVariants) {
  struct Case {
    const char *input;
    // Lambdas without captures convert to plain function pointers, which lets a row pick one
    // overload together with its arguments.
    void (*trim)(CString &);
    const char *want;
  } cases[] = {
      {"  \t\r\n ab c \v\f ", [](CString &s) { s.TrimLeft(); }, "ab c \v\f "},
      {"  \t\r\n ab c \v\f ", [](CString &s) { s.TrimRight(); }, "  \t\r\n ab c"},
      {"   ", [](CString &s) { s.TrimRight(); }, ""},
      {"   ", [](CString &s) { s.TrimLeft(); }, ""},
      {"xxabcxx", [](CString &s) { s.TrimLeft('x'); }, "abcxx"},
      {"xxabcxx", [](CString &s) { s.TrimRight('x'); }, "xxabc"},
      {"-=+abc+=-", [](CString &s) { s.TrimLeft("=-"); }, "+abc+=-"},
      {"-=+abc+=-", [](CString &s) { s.TrimRight("=-+"); }, "-=+abc"},
      {"abc", [](CString &s) { s.TrimRight(""); }, "abc"},
      {"\xA0" "abc\xA0", [](CString &s) { s.TrimLeft(); }, "\xA0" "abc\xA0"},  // not a C-locale space
  };
  for (const Case &c : cases) {
    CString s(c.input);
    c.trim(s);
    EXPECT_EQ(Bytes(s), c.want) << c.input;
  }
}

// Matches do not overlap and the search goes on behind each one: "aaa" with "aa" replaced by "xyz"
// gives one replacement and "xyza". An empty search text replaces nothing, and a null replacement
// deletes the match. Insert moves its index into the range 0 to length, so -5 prepends and 99
// appends; Delete treats -1 as 0 and clips its count at the end.
TEST(CString, ReplaceRemoveInsertDeleteReturnTheirCounts) {
  struct Case {
    const char *input;
    int (*edit)(CString &);
    int wantResult;
    const char *want;
  } cases[] = {
      {"a.b.c", [](CString &s) { return s.Replace('.', '/'); }, 2, "a/b/c"},
      {"abc", [](CString &s) { return s.Replace('x', 'y'); }, 0, "abc"},
      {"aaaa", [](CString &s) { return s.Replace("aa", "b"); }, 2, "bb"},
      {"aaa", [](CString &s) { return s.Replace("aa", "xyz"); }, 1, "xyza"},
      {"one two one", [](CString &s) { return s.Replace("one", ""); }, 2, " two "},
      {"abc", [](CString &s) { return s.Replace("", "x"); }, 0, "abc"},
      {"abc", [](CString &s) { return s.Replace("b", nullptr); }, 1, "ac"},
      {"banana", [](CString &s) { return s.Remove('a'); }, 3, "bnn"},
      {"banana", [](CString &s) { return s.Remove('z'); }, 0, "banana"},
      {"abc", [](CString &s) { return s.Insert(1, 'X'); }, 4, "aXbc"},
      {"abc", [](CString &s) { return s.Insert(-5, "XY"); }, 5, "XYabc"},
      {"abc", [](CString &s) { return s.Insert(99, "XY"); }, 5, "abcXY"},
      {"abc", [](CString &s) { return s.Insert(1, ""); }, 3, "abc"},
      {"abcdef", [](CString &s) { return s.Delete(1, 2); }, 4, "adef"},
      {"abcdef", [](CString &s) { return s.Delete(4, 100); }, 4, "abcd"},
      {"abcdef", [](CString &s) { return s.Delete(-1); }, 5, "bcdef"},
      {"abcdef", [](CString &s) { return s.Delete(6); }, 6, "abcdef"},
      {"abcdef", [](CString &s) { return s.Delete(2, 0); }, 6, "abcdef"},
  };
  for (const Case &c : cases) {
    CString s(c.input);
    // The edit has to run before the text is compared. The result is a count for Replace and
    // Remove but the new length for Insert and Delete, so deleting nothing from "abcdef" still
    // returns 6.
    EXPECT_EQ(c.edit(s), c.wantResult) << c.input;
    EXPECT_EQ(Bytes(s), c.want) << c.input;
  }
}

TEST(CString, CaseMappingAndComparisonUseTheCLocale) {
  CString s("Hello, W\xC9rld!");
  s.MakeUpper();
  EXPECT_EQ(Bytes(s), "HELLO, W\xC9RLD!");  // bytes above 127 are left alone
  s.MakeLower();
  EXPECT_EQ(Bytes(s), "hello, w\xC9rld!");
  s.MakeReverse();
  EXPECT_EQ(Bytes(s), "!dlr\xC9w ,olleh");

  struct Case {
    const char *a, *b;
    // Collate shares the compare column because the C locale orders by byte value. The "_" row
    // shows the direction of folding: 95 lies below 'a' (97) but above 'A' (65), so folding to
    // upper case would turn -1 into 1. Likewise \xE9 is 233 unsigned and sorts after 'z' (122),
    // but would be negative as a signed char.
    int compare, noCase;
  } cases[] = {
      {"abc", "abc", 0, 0},   {"abc", "abd", -1, -1}, {"b", "a", 1, 1},
      {"ABC", "abc", -1, 0},  {"abc", "ab", 1, 1},    {"", "a", -1, -1},
      {"_", "a", -1, -1},     // folded to lower case, as the run-time library does
      {"\xE9", "z", 1, 1},    // bytes compare unsigned
  };
  for (const Case &c : cases) {
    CString a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.compare) << c.a << " " << c.b;
    EXPECT_EQ(a.Collate(c.b), c.compare) << c.a << " " << c.b;
    EXPECT_EQ(a.CompareNoCase(c.b), c.noCase) << c.a << " " << c.b;
  }
  // The four checks mix strings and literals on either side, so that the overloads taking a C
  // string first are used as well.
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE("b" > CString("a"));
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("a" != CString("b"));
}

// 4000000000 is above the largest signed 32-bit value, so %lu has to read it as unsigned 32 bits.
// A negative star width means left-justified: -4 with 7 gives "7" and three spaces. A %c of 0 ends
// the result, so "ab%cde" gives a string of length 2 and the "de" behind it is dropped.
TEST(CString, FormatFollowsTheWindowsRunTimeConventions) {
  struct Case {
    const char *what;
    CString got;
    const char *want;
  };
  CString name("world");
  // Arguments come in by value, so literals decay to pointers while a CString stays a CString and
  // reaches Format as an object.
  auto f = [](auto... args) {
    CString s;
    s.Format(args...);
    return s;
  };
  Case cases[] = {
      {"plain", f("Hello %s, %d%%", name, 42), "Hello world, 42%"},
      {"widths", f("[%5d|%-5d|%05d|%+d]", 42, 42, 42, 42), "[   42|42   |00042|+42]"},
      {"star width", f("[%*d|%-*s]", 4, 7, 3, "a"), "[   7|a  ]"},
      {"negative star width", f("[%*d]", -4, 7), "[7   ]"},
      {"star precision", f("[%.*s]", 2, "abcdef"), "[ab]"},
      {"32-bit long", f("%ld %lu %lx", (LONG)-5, (DWORD)4000000000u, (DWORD)0xBEEF), "-5 4000000000 beef"},
      {"I64", f("%I64d %I64X", (LONGLONG)-1234567890123LL, (ULONGLONG)0xABCDEF0123ULL),
       "-1234567890123 ABCDEF0123"},
      {"I32", f("%I32u", (UINT)7), "7"},
      {"hs and hc", f("%hs%hc", "ab", 'c'), "abc"},
      {"char", f("%c%c", 'o', 'k'), "ok"},
      {"floats", f("%.2f %e %g", 3.14159, 1500.0, 0.5), "3.14 1.500000e+03 0.5"},
      {"long double", f("%.3Lf", (long double)2.5), "2.500"},
      {"pointer", f("%p", (void *)0x1234), "0000000000001234"},
      {"null string", f("%s", (const char *)nullptr), "(null)"},
      {"embedded NUL ends the text", f("ab%cde", 0), "ab"},
      {"own text as argument", f("<%s>", CString("x")), "<x>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Bytes(c.got), c.want) << c.what;

  CString self("abc");
  // Both arguments point into the buffer of the string being formatted, so the new text must be
  // complete before the old one is released or overwritten.
  self.Format("%s-%s", self, self);
  EXPECT_EQ(Bytes(self), "abc-abc");
}

// Besides the wide conversions and %n, an unknown conversion letter and a lone percent sign at the
// end are refused with the same exception.
TEST(CString, FormatRefusesWideConversionsAndPercentN) {
  for (const char *format : {"%S", "%ls", "%lc", "%C", "%ws", "%n", "%y", "abc%"}) {
    CString s;
    EXPECT_THROW(s.Format(format, (void *)nullptr), CInvalidArgException) << format;
  }
}

TEST(CString, CopiesShareUntilOneIsChanged) {
  CString a("shared text");
  CString b = a;
  CString c;
  c = b;
  // The casts yield the text pointers, so this compares addresses, not characters.
  EXPECT_EQ((LPCTSTR)a, (LPCTSTR)b);  // one buffer
  EXPECT_EQ((LPCTSTR)a, (LPCTSTR)c);

  struct Edit {
    const char *what;
    void (*apply)(CString &);
  } edits[] = {
      {"SetAt", [](CString &s) { s.SetAt(0, 'S'); }},
      {"+=", [](CString &s) { s += "!"; }},
      {"MakeUpper", [](CString &s) { s.MakeUpper(); }},
      {"Replace", [](CString &s) { s.Replace('t', 'T'); }},
      {"Remove", [](CString &s) { s.Remove('e'); }},
      {"Insert", [](CString &s) { s.Insert(0, '>'); }},
      {"Delete", [](CString &s) { s.Delete(0, 3); }},
      {"TrimLeft", [](CString &s) { s.TrimLeft('s'); }},
      {"TrimRight", [](CString &s) { s.TrimRight('t'); }},
      {"MakeReverse", [](CString &s) { s.MakeReverse(); }},
      {"GetBuffer", [](CString &s) { s.GetBuffer(0)[1] = 'H'; s.ReleaseBuffer(); }},
      {"Empty", [](CString &s) { s.Empty(); }},
  };
  for (const Edit &e : edits) {
    // The copy starts out sharing its buffer with a, b and c, so an edit that skipped the
    // separation step would show up in a. An edit added to the table must really change "shared
    // text", or the second check fails.
    CString copy = a;
    e.apply(copy);
    EXPECT_EQ(Bytes(a), "shared text") << e.what;
    EXPECT_NE(Bytes(copy), "shared text") << e.what;
  }
  EXPECT_EQ(Bytes(b), "shared text");
  EXPECT_EQ(Bytes(c), "shared text");
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s("abc");
  char *p = s.GetBuffer(10);
  std::strcpy(p, "hello");
  s.ReleaseBuffer();  // -1: up to the NUL
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(Bytes(s), "hello");

  p = s.GetBuffer(10);
  // This overwrites the NUL behind "hello", so the text has no known end and ReleaseBuffer needs
  // an explicit length here.
  p[5] = 'X';
  s.ReleaseBuffer(3);  // an explicit length cuts and terminates
  EXPECT_EQ(Bytes(s), "hel");
  EXPECT_EQ(((LPCTSTR)s)[3], '\0');

  // GetBuffer never shrinks below the text and keeps it.
  p = s.GetBuffer(1);
  EXPECT_STREQ(p, "hel");
  s.ReleaseBuffer();

  EXPECT_THROW(s.GetBuffer(-1), CInvalidArgException);
}

TEST(CString, GetBufferSetLengthKeepsEmbeddedNuls) {
  CString s;
  // The length is 4 at once, before any release, and the caller has to fill all four characters.
  char *p = s.GetBufferSetLength(4);
  p[0] = 'a';
  p[1] = '\0';
  p[2] = 'b';
  p[3] = 'c';
  EXPECT_EQ(s.GetLength(), 4);
  // The length is passed explicitly because a std::string built from the bare literal would end at
  // the embedded NUL.
  EXPECT_EQ(Bytes(s), std::string("a\0bc", 4));
  s.ReleaseBuffer(4);
  EXPECT_EQ(s.GetLength(), 4);
  s.ReleaseBuffer();  // -1 measures up to the first NUL
  EXPECT_EQ(s.GetLength(), 1);
}

TEST(CString, ReleaseBufferBeyondTheBufferThrows) {
  CString s;
  s.GetBuffer(4);
  // Only -1 has a special meaning; other negative lengths are refused like those beyond the
  // capacity. A refused call leaves the buffer usable, as the release with 4 below shows. The
  // characters were never filled in, so only the length is checked.
  EXPECT_THROW(s.ReleaseBuffer(5), CInvalidArgException);
  EXPECT_THROW(s.ReleaseBuffer(-2), CInvalidArgException);
  s.ReleaseBuffer(4);
  EXPECT_EQ(s.GetLength(), 4);
}

TEST(CString, EmptyStringIsNeverWrittenThroughGetBuffer) {
  CString a, b;
  // Even a request for 0 characters must give a private buffer, since the caller may write the
  // terminating NUL and the static empty buffer serves all empty strings.
  char *p = a.GetBuffer(0);
  EXPECT_NE(p, (LPCTSTR)b);  // a buffer of its own, not the shared empty one
  p[0] = '\0';
  a.ReleaseBuffer();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_STREQ((LPCTSTR)b, "");
}

TEST(CString, LockedBufferIsNotShared) {
  CString a("locked");
  char *p = a.LockBuffer();
  // Copy construction and assignment are separate paths, and both have to copy the text while the
  // source is locked.
  CString b = a;
  EXPECT_NE((LPCTSTR)b, p);
  CString c;
  c = a;
  EXPECT_NE((LPCTSTR)c, p);
  p[0] = 'L';
  EXPECT_EQ(Bytes(a), "Locked");
  EXPECT_EQ(Bytes(b), "locked");
  EXPECT_EQ(Bytes(c), "locked");
  // The right side is a temporary, so this is a move assignment; it may not take over the
  // temporary's buffer, because p must stay valid while a is locked. "other" has 5 characters and
  // fits in the room of "locked".
  a = CString("other");  // assignment into a locked string keeps its buffer
  EXPECT_EQ((LPCTSTR)a, p);
  a.UnlockBuffer();
  // Once unlocked, the string shares its buffer with copies again.
  CString d = a;
  EXPECT_EQ((LPCTSTR)d, (LPCTSTR)a);
}

TEST(CString, FreeExtraKeepsTheText) {
  CString s("abc");
  // Leaves room for at least 100 characters behind a text of 3, which gives FreeExtra something to
  // give back; the append afterwards must be able to grow the buffer again.
  s.GetBuffer(100);
  s.ReleaseBuffer();
  s.FreeExtra();
  EXPECT_EQ(Bytes(s), "abc");
  s += "def";
  EXPECT_EQ(Bytes(s), "abcdef");
}

TEST(CString, EmbeddedNulsFollowTheClassLibraryRules) {
  // Eight bytes in three pieces: "ab", "cd" and "ab", with NULs at positions 2 and 5. Replacing
  // both "ab" by "xyz" adds one byte each, hence the length of 10 below.
  const std::string raw("ab\0cd\0ab", 8);
  CString s(raw.data(), 8);
  EXPECT_EQ(s.GetLength(), 8);
  EXPECT_EQ(s.GetAt(3), 'c');

  // Counted operations see every byte.
  EXPECT_EQ(Bytes(s.Mid(3, 2)), "cd");
  EXPECT_EQ(Bytes(s + CString("!")), raw + "!");
  CString copy = s;
  EXPECT_EQ(copy.Replace('b', 'B'), 2);
  EXPECT_EQ(Bytes(copy), std::string("aB\0cd\0aB", 8));
  copy = s;
  EXPECT_EQ(copy.Replace("ab", "xyz"), 2);  // piece by piece between the NULs
  EXPECT_EQ(Bytes(copy), std::string("xyz\0cd\0xyz", 10));
  copy = s;
  EXPECT_EQ(copy.Remove('\0'), 2);
  EXPECT_EQ(Bytes(copy), "abcdab");

  // C-string operations stop at the first NUL.
  EXPECT_EQ(s.Find('c'), -1);
  EXPECT_EQ(s.ReverseFind('a'), 0);
  EXPECT_EQ(s.Compare("ab"), 0);
  copy = s;
  copy.MakeUpper();
  EXPECT_EQ(Bytes(copy), std::string("AB\0cd\0ab", 8));
  // operator+= from a C string takes its text up to the NUL.
  CString t("x");
  t += raw.data();
  EXPECT_EQ(Bytes(t), "xab");
}

TEST(CString, OutOfRangeCharacterAccessThrows) {
  CString s("ab");
  // Index 2 is the position of the terminating NUL; it lies in the buffer but does not count as a
  // character of the string.
  EXPECT_THROW(s.GetAt(2), CInvalidArgException);
  EXPECT_THROW(s[-1], CInvalidArgException);
  EXPECT_THROW(s.SetAt(5, 'x'), CInvalidArgException);
  EXPECT_EQ(s[1], 'b');
}

TEST(CString, ConcatenationAndAliasing) {
  CString s("ab");
  // Source and target are the same buffer, so the old characters must still be readable while the
  // longer text is built.
  s += s;
  EXPECT_EQ(Bytes(s), "abab");
  s = s.Mid(1);
  EXPECT_EQ(Bytes(s), "bab");
  s = (LPCTSTR)s + 1;  // a pointer into its own buffer
  EXPECT_EQ(Bytes(s), "ab");
  // Evaluated from the left: the first + already yields a CString, which the second one extends.
  EXPECT_EQ(Bytes('<' + s + '>'), "<ab>");
  EXPECT_EQ(Bytes("x" + s + "y"), "xaby");
  CString built;
  for (int i = 0; i < 1000; ++i) built += 'z';
  EXPECT_EQ(built.GetLength(), 1000);
  EXPECT_EQ(Bytes(CString('-', 3)), "---");
  EXPECT_TRUE(CString('-', 0).IsEmpty());
  // The cast picks the constructor; a bare nullptr would fit both the char and the unsigned char
  // pointer versions and be ambiguous.
  EXPECT_TRUE(CString((LPCSTR) nullptr).IsEmpty());
}

TEST(CString, LoadStringReadsTheResourceModule) {
  HMODULE library = LoadLibraryA("velm0009");  // the English resource library beside the tests
  // An ASSERT, not an EXPECT, because nothing below makes sense without the module.
  ASSERT_NE(library, nullptr);
  AfxSetResourceHandle(library);
  // Starts with text so that a successful load is seen to replace it, not to append to it.
  CString s("old");
  EXPECT_TRUE(s.LoadString(20070));
  EXPECT_STREQ(s, "Velmora");
  EXPECT_FALSE(s.LoadString(1));  // no such string
  EXPECT_TRUE(s.IsEmpty());
  // Clearing the handle before FreeLibrary keeps it from naming an unloaded module. It also shows
  // that the lookup goes through the handle: the library is still loaded, yet the same id is no
  // longer found.
  AfxSetResourceHandle(nullptr);
  EXPECT_FALSE(s.LoadString(20070));  // no resource module handed over yet
  FreeLibrary(library);
}

}  // namespace
