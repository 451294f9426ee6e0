// The compiler's message texts: 161 texts, message n being resource string
// 20000 + n of the resource library. The run time uses them as the argument of
// type errors, as captions and as message prefixes; the compiler as the texts
// of its own messages.
#pragma once

#include <functional>
#include <string>

constexpr int kCompilerMessageCount = 161;
constexpr int kCompilerMessageBase = 20000;
// Each text is read with room for 100 characters.
constexpr int kCompilerMessageWidth = 100;

// Hands the table the resource-string loader, which answers the text of a
// resource id ("" when the library has none); called once at start-up. Each
// text is read through it when first asked for (most runs ask for none), so
// the loader and what it reads from must stay valid until it is replaced.
void LoadCompilerMessages(const std::function<std::string(int resourceId)> &loadString);
// The text of message n; "" while no loader is set or for an n outside
// 0 to 160.
const char *CompilerMessage(int n);

// The local yes and no letters, upper case: the first letters of messages 57
// and 58 (the words for yes and no). "T" and "F" while the table holds no
// such word, so that a logical never shows as nothing.
char YesLetter();
char NoLetter();
