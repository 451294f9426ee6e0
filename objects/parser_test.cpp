// Parser entries the run time calls directly (a nested test compile, a name
// path compiled from text), the token stream's reading of source lines, and
// the bound on nesting that keeps a deep expression from overflowing the
// native stack.
#include "script/compiler/parser.h"
#include "script/compiler/token_stream.h"
#include "tests/support/objects/compiler_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace {

class ParserTest : public CompilerRuntimeTest {
 protected:
  // Parses `text` in memory mode with `parse`, returns the listing of what
  // it emitted.
  template <typename Parse>
  std::string Emit(const std::string &text, Parse parse) {
    CCodeEmitter emitter;
    emitter.SetBlockMode(false, nullptr);
    emitter.AllocCodeBuffer(kBlockBufferSize);
    emitter.ResetCodeBuffer(kBlockCapacity);
    CSourceTextStream source(text);
    CTokenStream stream;
    CParser parser(emitter, stream);
    stream.StartTokenStream(&source);
    parse(parser);
    return Disassemble({emitter.CodeStart(), emitter.CodeSize(), emitter.BufferEnd(), emitter.PoolSize(), nullptr});
  }
};

TEST_F(ParserTest, ANestedTestCompileTakesItsCodeBackOnAnError) {
  std::string listing = Emit("a + ) b", [](CParser &parser) {
    EXPECT_EQ(parser.TryCompileExpression(false), 56);
  });
  EXPECT_EQ(listing, "");
  listing = Emit("a, 1", [](CParser &parser) { EXPECT_EQ(parser.TryCompileExpression(true), 0); });
  EXPECT_EQ(listing,
            "0000  OP_PUSH_VAR_COPY           a\n"
            "0004  OP_PUSH_CONST              @20=1\n"
            "0008  OP_PUSH_INT16              2\n");
}

TEST_F(ParserTest, ANamePathIsCompiledAsReferences) {
  EXPECT_EQ(Emit("total", [](CParser &parser) { parser.ParseNamePath(0); }),
            "0000  OP_PUSH_VAR_REF            total\n");
  EXPECT_EQ(Emit("total", [](CParser &parser) { parser.ParseNamePath(kRefArgument); }),
            "0000  OP_PUSH_NAME_REF           total\n");
  EXPECT_EQ(Emit("form.rows[2].value", [](CParser &parser) { parser.ParseNamePath(0); }),
            "0000  OP_PUSH_VAR_COPY           form\n"
            "0004  OP_PUSH_MEMBER_REF         rows 0\n"
            "000A  OP_PUSH_CONST              @20=2\n"
            "000E  OP_PUSH_INT16              1\n"
            "0012  OP_PUSH_ELEMENT_REF\n"
            "0014  OP_PUSH_MEMBER_REF         value 0\n");
}

TEST_F(ParserTest, TheTokenStreamSkipsEmptyLinesAndFollowsLineMarkers) {
  // Line 2 is empty; the marker after "b" says that line was line 300 of the
  // original source.
  CSourceTextStream source(std::string("a\r\n\r\nb\r\n\x01\x2C\x01" "c\n"));
  CTokenStream stream;
  stream.StartTokenStream(&source);
  std::vector<std::pair<std::string, int32_t>> seen;
  while (stream.Token() != TK_EOL) {
    seen.emplace_back(std::string(stream.Current().text, stream.Current().length), stream.Line());
    stream.NextToken(0);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"a", 1}, {"b", 300}, {"c", 301}}));
}

TEST_F(ParserTest, APinnedStatementIsReadAgainAcrossItsLines) {
  CSourceTextStream source("x = 1 +\n  2 +\n  3\ny");
  CTokenStream stream;
  stream.StartTokenStream(&source);
  const TokenPosition start = stream.Position();
  std::string first, second;
  {
    CTokenPin pin(stream, start);
    while (stream.Token() != TK_EOL && stream.Current().text[0] != 'y') {
      first += std::string(stream.Current().text, stream.Current().length);
      stream.NextToken(stream.CurrentPinned() ? 1 : 0);
    }
    stream.Seek(start);
    while (stream.Token() != TK_EOL && stream.Current().text[0] != 'y') {
      second += std::string(stream.Current().text, stream.Current().length) + "@" + std::to_string(stream.Line());
      stream.NextToken(stream.CurrentPinned() ? 1 : 0);
    }
  }
  EXPECT_EQ(first, "x=1+2+3");
  EXPECT_EQ(second, "x@1=@11@1+@12@2+@23@3");
  EXPECT_EQ(stream.Line(), 4);
}

TEST_F(ParserTest, DeepNestingEndsInError161) {
  // A thread with a small stack reaches the bound after a few hundred levels
  // instead of tens of thousands.
  struct Run {
    std::string source;
    int number = -1;
  };
  for (const char *nest : {"x = (", "x = !", "{"}) {
    Run run;
    run.source = nest;
    // Lines of 600 tokens: a line holds at most 640.
    for (int line = 0; line < 60; ++line) run.source += std::string(600, nest[std::strlen(nest) - 1]) + "\n";
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                    auto *r = static_cast<Run *>(arg);
                    r->number = FailureOf(r->source, true).number;
                    return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(run.number, 161) << nest;
  }
}

// Code blocks inside code blocks are compiled once each: the fixture of 24
// levels once took seconds. Each level's source text and body come out as
// for a single block, the innermost first in the code.
TEST_F(ParserTest, NestedCodeBlocksCompileEachBodyOnce) {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  const std::string source =
      TempDir::read((std::string(root ? root : ".") + "/script/compiler/testdata/hanging/nested-code-blocks.js"));
  const std::string listing = ListProgram(source);
  size_t blocks = 0;
  for (size_t at = 0; (at = listing.find("OP_MAKE_CODEBLOCK", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, 24u);
  const std::string two = ListProgram("b = {|| {|x| x + 1}}\n");
  EXPECT_NE(two.find("\"|| {|x| x + 1}\""), std::string::npos) << two;
  EXPECT_NE(two.find("\"|x| x + 1\""), std::string::npos) << two;
}

}  // namespace
