/*
 * Checks the linked lists through CStringList, CObList and CPtrList: edits, searches, removal
 * during a walk, and refusal of bad arguments. The edit test runs a table of small changes on the
 * same three-element list and reads each result from both ends, so a wrong link in either
 * direction shows up. The helpers turn a list into a vector of strings, which makes a whole list
 * comparable in one step.
 */
#include "platform/mfc/lists.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// GetNext returns the element at pos and moves pos on, to null after the tail, so the loop needs
// no step of its own.
std::vector<std::string> Forward(const CStringList &l) {
  std::vector<std::string> v;
  for (POSITION pos = l.GetHeadPosition(); pos != nullptr;) v.push_back((LPCTSTR)l.GetNext(pos));
  return v;
}

// Walks from the tail but inserts at the front, so a sound list gives the same order as Forward:
// "c", then "b", "c", then "a", "b", "c".
std::vector<std::string> Backward(const CStringList &l) {
  std::vector<std::string> v;
  for (POSITION pos = l.GetTailPosition(); pos != nullptr;) v.insert(v.begin(), (LPCTSTR)l.GetPrev(pos));
  return v;
}

// Returns the list it was given, so a filled list can be passed on within one expression, as the
// list-adding cases do with &Fill(o, ...).
CStringList &Fill(CStringList &l, std::initializer_list<const char *> texts) {
  for (const char *t : texts) l.AddTail(t);
  return l;
}

// The cases also pin down the edges: a null position means the head for InsertBefore and the tail
// for InsertAfter, a list added at the head keeps its own order, and a list added to itself
// doubles once instead of chasing its own growing end.
TEST(CList, EditsKeepBothDirectionsInStep) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets its list
    // as the argument.
    void (*edit)(CStringList &);
    Texts want;
  } cases[] = {
      {"AddHead", [](CStringList &l) { l.AddHead("z"); }, {"z", "a", "b", "c"}},
      {"InsertBefore head", [](CStringList &l) { l.InsertBefore(l.GetHeadPosition(), "z"); }, {"z", "a", "b", "c"}},
      {"InsertBefore middle", [](CStringList &l) { l.InsertBefore(l.FindIndex(1), "z"); }, {"a", "z", "b", "c"}},
      {"InsertBefore null", [](CStringList &l) { l.InsertBefore(nullptr, "z"); }, {"z", "a", "b", "c"}},
      {"InsertAfter tail", [](CStringList &l) { l.InsertAfter(l.GetTailPosition(), "z"); }, {"a", "b", "c", "z"}},
      {"InsertAfter middle", [](CStringList &l) { l.InsertAfter(l.FindIndex(1), "z"); }, {"a", "b", "z", "c"}},
      {"InsertAfter null", [](CStringList &l) { l.InsertAfter(nullptr, "z"); }, {"a", "b", "c", "z"}},
      {"RemoveAt head", [](CStringList &l) { l.RemoveAt(l.GetHeadPosition()); }, {"b", "c"}},
      {"RemoveAt middle", [](CStringList &l) { l.RemoveAt(l.FindIndex(1)); }, {"a", "c"}},
      {"RemoveAt tail", [](CStringList &l) { l.RemoveAt(l.GetTailPosition()); }, {"a", "b"}},
      {"RemoveHead", [](CStringList &l) { EXPECT_STREQ(l.RemoveHead(), "a"); }, {"b", "c"}},
      {"RemoveTail", [](CStringList &l) { EXPECT_STREQ(l.RemoveTail(), "c"); }, {"a", "b"}},
      {"SetAt", [](CStringList &l) { l.SetAt(l.FindIndex(2), "z"); }, {"a", "b", "z"}},
      {"AddTail list", [](CStringList &l) { CStringList o; l.AddTail(&Fill(o, {"x", "y"})); }, {"a", "b", "c", "x", "y"}},
      {"AddHead list", [](CStringList &l) { CStringList o; l.AddHead(&Fill(o, {"x", "y"})); }, {"x", "y", "a", "b", "c"}},
      {"AddTail itself", [](CStringList &l) { l.AddTail(&l); }, {"a", "b", "c", "a", "b", "c"}},
      {"AddHead itself", [](CStringList &l) { l.AddHead(&l); }, {"a", "b", "c", "a", "b", "c"}},
      {"RemoveAll", [](CStringList &l) { l.RemoveAll(); }, {}},
  };
  for (const Case &c : cases) {
    // A new list for each case, so no edit sees the effect of an earlier one.
    CStringList l;
    Fill(l, {"a", "b", "c"});
    c.edit(l);
    EXPECT_EQ(Forward(l), c.want) << c.what;
    // Follows the backward links, which Forward never touches; an edit that mended only one
    // direction would fail here.
    EXPECT_EQ(Backward(l), c.want) << c.what;
    // The count is compared separately because walking the nodes does not consult it.
    EXPECT_EQ(l.GetCount(), (int)c.want.size()) << c.what;
  }
}

TEST(CList, FindAndFindIndex) {
  CStringList l;
  Fill(l, {"a", "b", "a", "c"});
  POSITION first = l.Find("a");
  ASSERT_EQ(first, l.FindIndex(0));
  // The search starts after the given node, so the "a" at index 0 does not find itself and the one
  // at index 2 is next.
  EXPECT_EQ(l.Find("a", first), l.FindIndex(2));  // texts compare by value
  EXPECT_EQ(l.Find("a", l.FindIndex(2)), nullptr);
  EXPECT_EQ(l.Find("zz"), nullptr);
  // Four elements have indexes 0 to 3; an index past either end gives null rather than an
  // exception.
  EXPECT_EQ(l.FindIndex(4), nullptr);
  EXPECT_EQ(l.FindIndex(-1), nullptr);

  CObList objects;
  CStringList one, two;  // any two objects
  objects.AddTail(&one);
  objects.AddTail(&two);
  EXPECT_EQ(objects.Find(&two), objects.GetTailPosition());  // pointers compare by address
  EXPECT_EQ(objects.GetHead(), &one);
}

TEST(CList, RemovingTheNodeJustSteppedPast) {
  CPtrList l(2);  // small blocks: the removals free and reuse nodes across blocks
  int values[8];
  for (int &v : values) l.AddTail(&v);
  for (POSITION pos = l.GetHeadPosition(); pos != nullptr;) {
    // Kept because GetNext moves pos on. By the time current is removed, pos already names the
    // following node, which the removal must leave valid.
    POSITION current = pos;
    int *p = static_cast<int *>(l.GetNext(pos));
    // The pointer difference is the element's index, so 0, 2, 4 and 6 go, leaving 1, 3, 5 and 7
    // for the checks below.
    if ((p - values) % 2 == 0) l.RemoveAt(current);
  }
  ASSERT_EQ(l.GetCount(), 4);
  POSITION pos = l.GetHeadPosition();
  for (int i = 1; i < 8; i += 2) EXPECT_EQ(l.GetNext(pos), &values[i]);

  // Emptying the list frees its blocks; it is usable again afterwards.
  while (!l.IsEmpty()) l.RemoveHead();
  EXPECT_EQ(l.GetHeadPosition(), nullptr);
  l.AddHead(&values[0]);
  EXPECT_EQ(l.GetTail(), &values[0]);
}

TEST(CList, EmptyListAndNullPositionsThrow) {
  CObList l;
  EXPECT_THROW(l.GetHead(), CInvalidArgException);
  EXPECT_THROW(l.RemoveTail(), CInvalidArgException);
  // GetNext takes its position by reference in order to advance it, so the null has to sit in a
  // variable.
  POSITION none = nullptr;
  EXPECT_THROW(l.GetNext(none), CInvalidArgException);
  EXPECT_THROW(l.RemoveAt(nullptr), CInvalidArgException);
  // A block size of 0 is refused by the constructor itself, so no list comes into being.
  EXPECT_THROW(CObList(0), CInvalidArgException);
}

}  // namespace
