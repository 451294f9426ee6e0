/*
 * Exercises CArray through the named arrays built on it. Items and Texts flatten an array into a
 * standard vector, so that a whole content can be compared in one expectation. Room and growth
 * have no accessor and are inferred from whether GetData still returns the same address. The
 * remaining tests cover cleared elements, edits at and past the ends, arguments that lie inside
 * the array being changed, rejected arguments and creation by class name.
 */
#include "platform/mfc/arrays.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

template <class ARRAY>
std::vector<int> Items(const ARRAY &a) {
  std::vector<int> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back((int)a[i]);
  return v;
}

// Reading a const array yields each string by value, so the characters are copied into a
// std::string before that temporary goes away.
std::vector<std::string> Texts(const CStringArray &a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back((LPCTSTR)a[i]);
  return v;
}

TEST(CArray, GrowsByTheStepOrByAnEighth) {
  // Growth shows in the data address: it stays while the room lasts. An
  // array first gets exactly the size asked for; each growth past the room
  // adds the grow-by step, or when that is 0 an eighth of the size (at
  // least 4, at most 1024).
  struct Case {
    int growBy;
    int startSize;
    // For a start of 80 and step 0, an eighth is 10, so the room becomes 90; the Add that caused
    // the growth uses one and 9 remain. For 8 the eighth is 1 and is raised to 4, leaving 3; for
    // 16000 it is 2000 and is cut to 1024, leaving 1023.
    int roomAfterGrowth;  // elements that fit after the first Add grew it
  } cases[] = {
      {10, 1, 9}, {0, 8, 3}, {0, 80, 9}, {0, 16000, 1023}, {3, 5, 2},
  };
  for (const Case &c : cases) {
    CDWordArray a;
    a.SetSize(c.startSize, c.growBy);
    const DWORD *first = a.GetData();
    a.Add(1);
    const DWORD *grown = a.GetData();
    // The new block is allocated before the old one is freed, so the two addresses cannot
    // coincide.
    EXPECT_NE(grown, first) << c.growBy << "/" << c.startSize;
    for (int i = 0; i < c.roomAfterGrowth; ++i) a.Add(2);
    EXPECT_EQ(a.GetData(), grown) << c.growBy << "/" << c.startSize;
    a.Add(3);
    EXPECT_NE(a.GetData(), grown) << c.growBy << "/" << c.startSize;
  }

  // A size beyond the step is taken exactly.
  CDWordArray a;
  a.SetSize(1, 2);
  // Index 99 needs 100 elements, more than the 1 + 2 the step would give, so the room is exactly
  // 100 and the next Add has to move the data.
  a.SetAtGrow(99, 5);
  const DWORD *exact = a.GetData();
  a.Add(6);
  EXPECT_NE(a.GetData(), exact);

  // FreeExtra gives the room back.
  CDWordArray b;
  b.SetSize(10, 50);
  // Growth to 60 leaves 49 places unused; FreeExtra cuts the room to the 11 in use, so one more
  // Add must move the block.
  b.Add(1);
  b.FreeExtra();
  const DWORD *trimmed = b.GetData();
  b.Add(2);
  EXPECT_NE(b.GetData(), trimmed);
  EXPECT_EQ(b.GetSize(), 12);
  EXPECT_EQ(b[10], 1u);
}

TEST(CArray, NewElementsAreZeroOrEmpty) {
  CWordArray w;
  w.SetSize(3);
  w.SetAtGrow(6, 7);
  EXPECT_EQ(Items(w), (std::vector<int>{0, 0, 0, 0, 0, 0, 7}));
  EXPECT_EQ(w.GetUpperBound(), 6);
  w.SetSize(2);
  w.SetSize(4);  // shrinking then growing in place clears again
  EXPECT_EQ(Items(w), (std::vector<int>{0, 0, 0, 0}));

  CStringArray s;
  s.SetSize(2);
  EXPECT_TRUE(s[0].IsEmpty() && s[1].IsEmpty());
  CPtrArray p;
  p.SetSize(2);
  EXPECT_EQ(p[1], nullptr);
}

TEST(CArray, InsertAndRemove) {
  struct Case {
    const char *what;
    // Each edit starts from a fresh {1, 2, 3}. Inserting two at index 5 makes the size 7 and
    // leaves zeros at 3 and 4. Removing none at index 3 is allowed, because 3 + 0 does not exceed
    // the size.
    void (*edit)(CByteArray &);
    std::vector<int> want;
  } cases[] = {
      {"insert in the middle", [](CByteArray &a) { a.InsertAt(1, 9); }, {1, 9, 2, 3}},
      {"insert a run", [](CByteArray &a) { a.InsertAt(0, 7, 3); }, {7, 7, 7, 1, 2, 3}},
      {"insert at the end", [](CByteArray &a) { a.InsertAt(3, 4); }, {1, 2, 3, 4}},
      {"insert beyond the end", [](CByteArray &a) { a.InsertAt(5, 8, 2); }, {1, 2, 3, 0, 0, 8, 8}},
      {"remove one", [](CByteArray &a) { a.RemoveAt(1); }, {1, 3}},
      {"remove a run", [](CByteArray &a) { a.RemoveAt(0, 2); }, {3}},
      {"remove none", [](CByteArray &a) { a.RemoveAt(3, 0); }, {1, 2, 3}},
      {"remove all", [](CByteArray &a) { a.RemoveAll(); }, {}},
      {"insert an array",
       [](CByteArray &a) {
         CByteArray b;
         b.Add(5);
         b.Add(6);
         a.InsertAt(1, &b);
       },
       {1, 5, 6, 2, 3}},
      {"insert itself", [](CByteArray &a) { a.InsertAt(1, &a); }, {1, 1, 2, 3, 2, 3}},
      {"append itself", [](CByteArray &a) { EXPECT_EQ(a.Append(a), 3); }, {1, 2, 3, 1, 2, 3}},
  };
  for (const Case &c : cases) {
    CByteArray a;
    for (int v : {1, 2, 3}) a.Add((BYTE)v);
    c.edit(a);
    EXPECT_EQ(Items(a), c.want) << c.what;
  }
}

TEST(CArray, BadIndexesAndCountsThrow) {
  CUIntArray a;
  a.Add(1);
  EXPECT_THROW(a.GetAt(1), CInvalidArgException);
  EXPECT_THROW(a.SetAt(-1, 0), CInvalidArgException);
  EXPECT_THROW(a.ElementAt(5), CInvalidArgException);
  EXPECT_THROW(a.RemoveAt(0, 2), CInvalidArgException);
  EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
  EXPECT_THROW(a.InsertAt(0, 1, 0), CInvalidArgException);
  EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
  EXPECT_THROW(a.SetAtGrow(-1, 0), CInvalidArgException);
  // The arguments are checked before anything is changed, so the failed calls leave the array as
  // it was.
  EXPECT_EQ(Items(a), (std::vector<int>{1}));
}

TEST(CArray, StringElementsSurviveGrowthAndAliasing) {
  CStringArray a;
  a.Add("alpha");
  // The block moves ten times during these calls. SetAtGrow copies its argument before resizing;
  // without that it would read the element from freed memory.
  for (int i = 0; i < 40; ++i) a.Add(a[0]);  // an element of the array itself, while it moves
  EXPECT_EQ(a.GetSize(), 41);
  EXPECT_STREQ(a[40], "alpha");
  a.InsertAt(1, a[0], 2);
  a.SetAtGrow(50, a[0]);
  EXPECT_STREQ(a[2], "alpha");
  EXPECT_STREQ(a[50], "alpha");
  EXPECT_TRUE(a[49].IsEmpty());

  a.RemoveAll();
  a.Add("one");
  a.Add("two");
  a.Add("three");
  a.RemoveAt(0);
  a.InsertAt(2, "four");
  // ElementAt returns a reference, so the text is changed inside the array itself.
  a.ElementAt(0) += "!";
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"two!", "three", "four"}));

  CStringArray b;
  b.Copy(a);
  // Copy duplicates the elements, so this change must not show in a.
  b[0] = "changed";
  EXPECT_STREQ(a[0], "two!");
  b.FreeExtra();
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"changed", "three", "four"}));
}

TEST(CArray, ObjectArraysHoldPointers) {
  CObArray a;
  // A local variable, so the array must not delete what its pointers refer to.
  CObArray owned;  // any CObject will do as an element
  a.Add(&owned);
  a.Add(nullptr);
  EXPECT_EQ(a[0], &owned);
  EXPECT_EQ(a.GetAt(1), nullptr);
  // The caller owns the object that CreateObject returns, hence the unique_ptr.
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CObArray"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObArray)));
  EXPECT_EQ(CRuntimeClass::CreateObject("CPtrArray"), nullptr);  // not creatable
}

}  // namespace
