// Search lines of velmo-kernel-run scripts: searching and replacing the
// loaded text as the find and replace dialogs do, through the kernel's
// search records (whose pointer operands the tool fills in itself).
//
//   search [FLAGS] "pattern"        the first match; "again" for the next
//   replace "text"                  replaces the current match
//   replace-all [FLAGS] "pattern" "text"
//   count [FLAGS] "pattern"         counts every match
//   release                         ends the search
//
// FLAGS is one word of letters: c case-sensitive, r regular expression, w
// whole words, b backward, k from the cursor, m only the marked block (else
// the whole text, forward, from its start). In a quoted string \" is a
// quote; every other backslash stays, for the pattern's own escapes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/editor/kernel/edit_kernel.h"

namespace velmo_kernel_run {

struct SearchLineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SearchLine {
  std::string verb;
  uint16_t options = 0;
  std::string pattern;
  std::string replacement;
};

bool IsSearchLine(const std::string &line);
SearchLine ParseSearchLine(const std::string &line);

// The script's one search, kept from "search" to "release".
class ScriptSearch {
 public:
  ScriptSearch(edit_kernel::IDEEditAPI *api, edit_kernel::KernelView *view) : api_(api), view_(view) {}
  ~ScriptSearch() { Release(); }
  ScriptSearch(const ScriptSearch &) = delete;
  ScriptSearch &operator=(const ScriptSearch &) = delete;

  // What happened, as a line for the listing; failed is set when the
  // pattern was refused or the kernel reported an error.
  std::string Run(const SearchLine &line, bool &failed);
  // Ends the search; before the kernel instance goes.
  void Release();

 private:
  uint16_t Send(std::vector<uint8_t> &bytes, uint8_t &status);
  uint8_t Start(const SearchLine &line, uint16_t extra, bool &failed);
  uint8_t Again(bool &failed);
  std::string Shown() const;

  edit_kernel::IDEEditAPI *api_;
  edit_kernel::KernelView *view_;
  edit_kernel::Search *search_ = nullptr;
  uint8_t found_ = 0;
  std::string pattern_;  // the kernel keeps a copy, but the record points here
};

// The bracket pairs the tool's MatchPair records use: ( ) [ ] { }, nested.
void InstallBracketPairs(edit_kernel::EditKernel &kernel);

}  // namespace velmo_kernel_run
