// The expression control's token list: placeholders by the neighbours'
// types, their cancellation, functions with argument names, brackets,
// deleting, the token limit and undo; and a long run of random edits that
// checks after each one that the list, its counts and every position
// (anchor, caret, first visible token) still hold together.
#include "controls/expression_tokens.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"

namespace {

constexpr COLORREF kPurple = RGB(128, 0, 128);

class ExpressionTokensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr,
                              nullptr);
    control_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, parent_, nullptr, nullptr,
                               nullptr);
    CExprEditCtl::LoadPlaceholderTexts();
    state_ = std::make_unique<CExprEditCtl>(control_);
    state_->clientWidth = 300;
    state_->clientHeight = 100;
    TakeRecordedBeeps();
  }
  void TearDown() override {
    state_.reset();
    DestroyWindow(parent_);
  }

  void Insert(const char *text, int32_t type, const char *names = nullptr) {
    ExprInsertRecord record{text, names, type};
    state_->Snapshot();
    state_->InsertToken(&record);
    CheckWhole();
  }
  // The token texts joined by blanks, placeholders in braces.
  std::string Text() const {
    std::string text;
    for (CToken *token = state_->first; token; token = token->next) {
      if (!text.empty()) text += " ";
      text += token->placeholder ? "{" + token->text + "}" : token->text;
    }
    return text;
  }
  CToken *Nth(int n) const {
    CToken *token = state_->first;
    while (token && n-- > 0) token = token->next;
    return token;
  }
  // Selects the tokens from `from` through `to` (0-based), caret after `to`.
  void Select(int from, int to) {
    state_->anchor = from == 0 ? nullptr : Nth(from - 1);
    state_->caret = Nth(to);
  }
  void PlaceCaretAfter(int n) { state_->anchor = state_->caret = n < 0 ? nullptr : Nth(n); }

  // The links, counts and positions hold together.
  void CheckWhole() const {
    std::set<const CToken *> members;
    int32_t count = 0, placeholders = 0;
    const CToken *previous = nullptr;
    for (CToken *token = state_->first; token; token = token->next) {
      ASSERT_EQ(token->previous, previous) << "broken back link";
      members.insert(token);
      ++count;
      placeholders += token->placeholder;
      previous = token;
    }
    EXPECT_EQ(state_->last, previous);
    EXPECT_EQ(state_->tokenCount, count);
    EXPECT_EQ(state_->placeholderCount, placeholders);
    for (const CToken *position : {state_->anchor, state_->caret, state_->firstVisible})
      EXPECT_TRUE(!position || members.count(position)) << "a position left on a removed token";
    EXPECT_EQ(state_->firstVisible == nullptr, state_->first == nullptr);
    for (const CToken *token = state_->first; token && token->next; token = token->next)
      EXPECT_FALSE(token->placeholder && token->next->placeholder) << "two placeholders meet: " << Text();
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  HWND parent_ = nullptr;
  HWND control_ = nullptr;
  std::unique_ptr<CExprEditCtl> state_;
};

TEST_F(ExpressionTokensTest, PlaceholdersFollowTheNeighbours) {
  Insert("+", kExprOperator);
  EXPECT_EQ(Text(), "{<operand>} + {<operand>}");
  EXPECT_EQ(state_->placeholderCount, 2);
  EXPECT_EQ(Nth(0)->colour, RGB(255, 255, 0));
  EXPECT_EQ(state_->caret, Nth(1)) << "the caret follows the new token";

  Insert("price", kExprOperand);  // beside the operand placeholder after "+"
  EXPECT_EQ(Text(), "{<operand>} + price");
  Select(0, 0);
  Insert("qty", kExprOperand);  // over the selected placeholder
  EXPECT_EQ(Text(), "qty + price");
  EXPECT_EQ(state_->placeholderCount, 0);

  PlaceCaretAfter(2);
  Insert("total", kExprOperand);  // two operands side by side want an operator
  EXPECT_EQ(Text(), "qty + price {<operator>} total");
  EXPECT_EQ(Nth(3)->colour, RGB(255, 255, 255));
  PlaceCaretAfter(2);
  Insert("*", kExprOperator);
  EXPECT_EQ(Text(), "qty + price * total") << "the operator takes the operator placeholder's place";
}

TEST_F(ExpressionTokensTest, DeletingLeavesOrCancelsPlaceholders) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, int32_t>> tokens;  // inserted in order at the caret
    int from, to;                                          // then this range is selected
    bool backward;
    const char *result;
  } cases[] = {
      {"operand after an operator", {{"a", 2}, {"+", 1}, {"b", 2}}, 2, 2, false, "a + {<operand>}"},
      {"operand after an operator placeholder", {{"a", 2}, {"b", 2}}, 2, 2, false, "a"},
      {"operator between operands", {{"a", 2}, {"+", 1}, {"b", 2}}, 1, 1, true, "a {<operator>} b"},
      {"a plain bracket keeps what it held", {{"(", 8}, {"a", 2}, {")", 9}}, 0, 0, false, "a"},
      {"the closing bracket too", {{"(", 8}, {"a", 2}, {")", 9}}, 2, 2, true, "a"},
      {"everything", {{"a", 2}, {"+", 1}, {"b", 2}}, 0, 2, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    state_->FreeTokens();
    state_->undo.Clear(true);
    for (const auto &[text, type] : c.tokens) Insert(text, type);
    Select(c.from, c.to);
    state_->Snapshot();
    if (c.backward)
      state_->DeleteBackward();
    else
      state_->DeleteForward();
    CheckWhole();
    EXPECT_EQ(Text(), c.result);
    EXPECT_TRUE(TakeRecordedBeeps().empty());
  }
}

TEST_F(ExpressionTokensTest, AFunctionTakesItsArgumentsAndGoesWithItsSeparators) {
  Insert("MAX(", kExprFunction, "first,,second");
  EXPECT_EQ(Text(), "MAX( {first} , {second} )");
  EXPECT_EQ(Nth(0)->expectedArguments, 2) << "empty names are skipped";
  ExprArgumentReport report{};
  EXPECT_EQ(state_->CheckArguments(&report), 0);
  Select(1, 1);
  Insert("x", kExprOperand);
  Select(3, 3);
  Insert("y", kExprOperand);
  EXPECT_EQ(Text(), "MAX( x , y )");
  EXPECT_EQ(state_->CheckArguments(&report), 0);

  // Deleting the function's opening token: its ")" goes with it and its
  // commas become operator placeholders.
  Select(0, 0);
  state_->DeleteForward();
  CheckWhole();
  EXPECT_EQ(Text(), "x {<operator>} y");

  // A function before an operand takes it as its first argument.
  state_->FreeTokens();
  Insert("n", kExprOperand);
  PlaceCaretAfter(-1);
  Insert("ABS(", kExprFunction, "value");
  EXPECT_EQ(Text(), "ABS( n )");
}

TEST_F(ExpressionTokensTest, ABracketThatClosesAFunctionBecomesItsClose) {
  Insert("ABS(", kExprFunction);
  Insert("n", kExprOperand);
  Insert(")", kExprClose);
  EXPECT_EQ(Text(), "ABS( n )");
  EXPECT_EQ(Nth(2)->type, kExprFunctionClose);
  EXPECT_EQ(Nth(2)->colour, kPurple);
  ExprArgumentReport report{};
  EXPECT_EQ(state_->CheckArguments(&report), 1) << "inserted without argument names";
  EXPECT_STREQ(report.functionText, "ABS(");
  EXPECT_EQ(report.count, 1);

  Insert("+", kExprOperator);
  Insert(")", kExprClose);  // nothing to close: a plain bracket
  EXPECT_EQ(state_->last->type, kExprClose);
  EXPECT_EQ(state_->last->colour, RGB(0, 0, 0));
}

TEST_F(ExpressionTokensTest, WrappingTheSelectionInBrackets) {
  Insert("a", kExprOperand);
  Insert("+", kExprOperator);
  Insert("b", kExprOperand);
  Select(0, 2);
  state_->Snapshot();
  state_->Parenthesize();
  CheckWhole();
  EXPECT_EQ(Text(), "( a + b )");
  EXPECT_EQ(state_->caret, state_->last);
  PlaceCaretAfter(1);
  state_->Parenthesize();  // nothing selected
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u);
  EXPECT_EQ(Text(), "( a + b )");
  Select(0, 1);  // "(" and "a": unbalanced
  Insert("c", kExprOperand);
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u);
  EXPECT_EQ(Text(), "( a + b )");
  // Brackets round an operator alone want operands inside; the operand
  // placeholders outside cancel with the operator placeholders they meet.
  state_->FreeTokens();
  Insert("+", kExprOperator);
  Select(1, 1);
  state_->Parenthesize();
  CheckWhole();
  EXPECT_EQ(Text(), "( {<operand>} + {<operand>} )");
}

TEST_F(ExpressionTokensTest, AFullControlRefusesAndUndoGoesBackToTheLastEdit) {
  while (state_->tokenCount < kExprMostTokens - 1) {
    Insert("+", kExprOperator);
    Insert("1", kExprLiteral);
  }
  const std::string before = Text();
  Insert("2", kExprLiteral);  // the last edit that is let through
  ASSERT_GE(state_->tokenCount, kExprMostTokens);
  const std::string full = Text();
  EXPECT_TRUE(TakeRecordedBeeps().empty());
  Insert("3", kExprLiteral);
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u);
  EXPECT_EQ(Text(), full) << "nothing changes";
  ASSERT_TRUE(state_->undo.Valid());
  state_->undo.Restore(*state_);
  CheckWhole();
  EXPECT_EQ(Text(), before) << "undo returns to the state before the last successful edit";
  EXPECT_FALSE(state_->undo.Valid()) << "one level only";
}

TEST_F(ExpressionTokensTest, AWideTokenIsClampedToALineOfItsOwn) {
  Insert("a", kExprOperand);
  Insert("+", kExprOperator);
  Insert(std::string(200, 'W').c_str(), kExprOperand);
  EXPECT_EQ(state_->last->width, 300 - 6);
  EXPECT_EQ(state_->last->line, 1);
  EXPECT_EQ(state_->last->x, 3);
  EXPECT_EQ(Nth(1)->line, 0);
}

// Random edits at random places, each followed by the whole check; undo in
// between. Runs under the address sanitizer, which also sees any use of a
// token that was freed.
TEST_F(ExpressionTokensTest, RandomEditsKeepTheListWhole) {
  std::mt19937 random(81);
  const std::pair<const char *, int32_t> kinds[] = {
      {"+", 1}, {"x", 2}, {"12", 3}, {"f", 4}, {"LEFT(", 5}, {",", 6}, {"(", 8}, {")", 9},
  };
  for (int step = 0; step < 3000; ++step) {
    const int n = state_->tokenCount;
    auto position = [&](void) -> int { return static_cast<int>(random() % (n + 1)) - 1; };
    const int a = position(), b = position();
    state_->anchor = a < 0 ? nullptr : Nth(a);
    state_->caret = b < 0 ? nullptr : Nth(b);
    state_->Snapshot();
    switch (random() % 7) {
      case 0:
      case 1:
      case 2: {
        const auto &kind = kinds[random() % std::size(kinds)];
        Insert(kind.first, kind.second, kind.second == 5 && random() % 2 ? "a,b" : nullptr);
        break;
      }
      case 3: state_->DeleteForward(); break;
      case 4: state_->DeleteBackward(); break;
      case 5: state_->Parenthesize(); break;
      default: state_->undo.Restore(*state_); break;
    }
    state_->Layout();
    CheckWhole();
    if (HasFatalFailure() || HasFailure()) {
      ADD_FAILURE() << "after step " << step << ": " << Text();
      return;
    }
    if (state_->tokenCount > 200) state_->FreeTokens();
  }
  TakeRecordedBeeps();
}

}  // namespace
