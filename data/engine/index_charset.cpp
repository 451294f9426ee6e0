// The table driver's index calls with their names and texts converted: tag
// names, key expressions and conditions between the program's set and the
// table's language driver, index file names between the program's set and
// the set the engine keeps them in. A text that would not come back as it
// went is refused with 9987 before the engine sees it.
#include <algorithm>
#include <cstring>

#include "data/engine/engine_charset.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/table_driver.h"
#include "foundation/locale.h"

namespace {

// Wraps the engine's index calls so that the driver works in the program's character set while the
// engine receives its own. IndexTexts converts single names and texts and checks by a round trip
// that nothing was lost. The two description methods apply it to a whole index description, one
// for each direction. The calls that send names convert copies first and reach the engine only
// when the conversions held; the call that fetches a description converts after the engine has
// answered.
template <size_t N>
void Store(char (&field)[N], const std::string &text) {
  // Clearing the whole array removes the rest of a longer earlier text and keeps a terminator,
  // since at most N - 1 bytes are copied.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
std::string Read(const char (&field)[N]) {
  // The search stops at N, so a field filled to its last byte without a terminator is still read
  // within its bounds.
  return std::string(field, strnlen(field, N));
}

// The conversions of one table's index texts: file names and the texts kept
// in the table's set, each to the engine (`toEngine`) or back.
class IndexTexts {
 public:
  explicit IndexTexts(const CTableCharset &charset) : m_charset(charset) {}

  std::string FileName(const std::string &text, bool toEngine) const {
    // The conversions work in place on a terminated buffer of fixed size. A longer name is cut
    // here, and Keep then refuses it because the cut name no longer equals the original.
    char name[kEngineNameLength] = {};
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
    // The table decides which pair of conversions applies, and both directions must use the same
    // pair or the round trip would fail for good names.
    if (m_charset.IndexNamesInOem()) {
      if (toEngine)
        ConvertNameForDatabase(0, name);
      else
        ConvertNameFromStandard(name);
    } else if (toEngine) {
      LocaleNativeToAnsi(name);
    } else {
      LocaleAnsiToNative(name);
    }
    return name;
  }

  std::string TableText(const std::string &text, bool toEngine) const {
    // The result has as many bytes as the source; the length is passed along, so no terminator is
    // relied on.
    std::string converted(text.size(), '\0');
    const auto length = static_cast<int32_t>(text.size());
    if (toEngine)
      m_charset.ToTable(text.data(), converted.data(), length, true);
    else
      m_charset.ToProgram(text.data(), converted.data(), length, true);
    return converted;
  }

  // Into the engine's set; false when a character would be lost (it does
  // not come back as it went).
  bool FileNameToEngine(std::string &text) const { return Keep(text, &IndexTexts::FileName); }
  bool TableTextToEngine(std::string &text) const { return Keep(text, &IndexTexts::TableText); }

 private:
  // Converts to the engine's set and back, and compares with the original. `text` receives the
  // converted form even when the answer is false, so callers pass copies and drop them on a
  // refusal.
  bool Keep(std::string &text, std::string (IndexTexts::*convert)(const std::string &, bool) const) const {
    const std::string converted = (this->*convert)(text, true);
    const bool kept = (this->*convert)(converted, false) == text;
    text = converted;
    return kept;
  }

  const CTableCharset &m_charset;
};

}  // namespace

void CMerlaDriver::IndexDescriptionToProgram(EngineIndexDescription &d) const {
  const IndexTexts texts(m_charset);
  // Read makes its own copy of the field before Store clears it, so source and destination can be
  // the same array.
  Store(d.indexName, texts.FileName(Read(d.indexName), false));
  Store(d.tagName, texts.TableText(Read(d.tagName), false));
  Store(d.keyExpression, texts.TableText(Read(d.keyExpression), false));
  // The condition is converted only for an index marked as a subset; otherwise the field stays as
  // the engine left it.
  if (d.subset) Store(d.condition, texts.TableText(Read(d.condition), false));
}

uint16_t CMerlaDriver::IndexDescriptionToEngine(EngineIndexDescription &d) const {
  const IndexTexts texts(m_charset);
  std::string file = Read(d.indexName), tag = Read(d.tagName), key = Read(d.keyExpression),
              condition = Read(d.condition);
  bool kept = texts.FileNameToEngine(file) & texts.TableTextToEngine(tag) & texts.TableTextToEngine(key);
  // Without the subset mark the condition cannot cause a refusal and is stored back below
  // unconverted.
  if (d.subset) kept &= texts.TableTextToEngine(condition);
  // Nothing has been stored yet, so a refused description keeps its texts in the program's set.
  if (!kept) return kNameNotRepresentable;
  Store(d.indexName, file);
  Store(d.tagName, tag);
  Store(d.keyExpression, key);
  Store(d.condition, condition);
  return 0;
}

uint16_t CMerlaDriver::GetIndexDescriptionWithCharset(ENGHandle cursor, uint16_t n, EngineIndexDescription &d) {
  const uint16_t result = EngineGetIndexDescription(cursor, n, &d);
  // After a failure the description is not converted, and the engine's error is passed on as it
  // is.
  if (result == 0) IndexDescriptionToProgram(d);
  return result;
}

uint16_t CMerlaDriver::SwitchIndexWithCharset(ENGHandle cursor, const std::string &file, const std::string &tag,
                                              uint16_t keepCurrent) {
  const IndexTexts texts(m_charset);
  std::string engineFile = file, engineTag = tag;
  // A refusal returns before the engine call, so the cursor keeps the index it had.
  if (!texts.FileNameToEngine(engineFile) || !texts.TableTextToEngine(engineTag)) return kNameNotRepresentable;
  return EngineSwitchCursorIndex(cursor, engineFile.c_str(), engineTag.c_str(), 0, keepCurrent);
}

uint16_t CMerlaDriver::OpenIndexWithCharset(const std::string &file) {
  std::string name = file;
  if (!IndexTexts(m_charset).FileNameToEngine(name)) return kNameNotRepresentable;
  return EngineOpenIndex(m_cursor, name.c_str(), 0);
}

uint16_t CMerlaDriver::CloseIndexWithCharset(const std::string &file) {
  std::string name = file;
  if (!IndexTexts(m_charset).FileNameToEngine(name)) return kNameNotRepresentable;
  return EngineCloseIndex(m_cursor, name.c_str(), 0);
}

// Both names must survive conversion before the engine is asked to delete, so an altered name
// cannot select a different index.
uint16_t CMerlaDriver::DeleteIndexWithCharset(const std::string &file, const std::string &tag) {
  const IndexTexts texts(m_charset);
  std::string engineFile = file, engineTag = tag;
  if (!texts.FileNameToEngine(engineFile) || !texts.TableTextToEngine(engineTag)) return kNameNotRepresentable;
  return EngineDeleteIndex(m_databaseHandle, m_cursor, nullptr, nullptr, engineFile.c_str(), engineTag.c_str(), 0, 1);
}

uint16_t CMerlaDriver::AddIndexWithCharset(const EngineIndexDescription &description) {
  // The conversion rewrites the description, so it works on a copy and the caller's stays in the
  // program's set.
  EngineIndexDescription d = description;
  if (const uint16_t result = IndexDescriptionToEngine(d)) return result;
  // The engine call also takes the key expression in a buffer of its own. It is filled after the
  // conversion, so it holds the engine's form, and its last byte stays zero as terminator.
  char keyBuffer[sizeof d.keyExpression] = {};
  std::memcpy(keyBuffer, d.keyExpression, sizeof keyBuffer - 1);
  return EngineAddIndex(m_databaseHandle, m_cursor, nullptr, nullptr, &d, keyBuffer, 1);
}

// On a refusal `number` is left untouched, so it has meaning only when the result is 0.
uint16_t CMerlaDriver::Ordinal238WithCharset(const std::string &file, const std::string &tag, uint16_t &number) {
  const IndexTexts texts(m_charset);
  std::string engineFile = file, engineTag = tag;
  if (!texts.FileNameToEngine(engineFile) || !texts.TableTextToEngine(engineTag)) return kNameNotRepresentable;
  return EngineOrdinal238(m_cursor, engineFile.c_str(), engineTag.c_str(), 0, &number);
}
