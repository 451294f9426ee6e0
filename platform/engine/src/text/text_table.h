// Text tables: a file of lines ended by CR LF, one record each, either
// fixed width (fields back to back) or delimited (fields separated by a
// character, character values enclosed in a delimiter, trailing blanks
// removed). The layout comes from the field map the caller sets; a
// cursor's record buffer holds the record as fixed-width text in either
// form, so that the values are the same whatever the file's form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/text/text_values.h"

struct EngineFieldDescriptor;
struct EngineCursorProperties;
struct EngineRecordProperties;
class LanguageDriver;

struct TextField {
  std::string name;
  uint16_t type = kTextString;
  uint16_t width = 0, decimals = 0, offset = 0;
};

// The form a driver type names: "ASCIIDRV" fixed width, "ASCIIDRV-d-s"
// delimited by d and separated by s. Refused (kEngUnknownDriver) otherwise.
struct TextForm {
  bool delimited = false;
  char delimiter = '"', separator = ',';
  std::string driverType;
};
bool IsTextDriver(const std::string &driverType);
TextForm TextFormOf(const std::string &driverType);

class TextCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::TextCursor;
  HandleKind Kind() const override { return kKind; }
  ~TextCursor() override;

  std::string linuxPath, windowsPath;
  TextForm form;
  int fd = -1;
  bool readOnly = false, exclusive = false;
  uint32_t translationMode = 0;
  const LanguageDriver *driver = nullptr;
  std::vector<TextField> fields;
  uint16_t recordSize = 0;
  // Where each line starts and how long it is (without its line end), as
  // far as the file has been read or written.
  std::vector<std::pair<uint64_t, uint32_t>> lines;
  uint64_t fileSize = 0;
  std::string pending;  // appended lines not yet written
  long position = -1;   // -1 before the first line, lines.size() after the last
};

bool IsTextCursor(ENGHandle handle);
TextCursor &TextCursorOf(ENGHandle handle);

// Creates an empty text file (kEngTableExists unless overwrite).
void CreateTextFile(const std::string &linuxPath, bool overwrite);
// Opens a text file as a cursor of the current session.
ENGHandle OpenTextCursor(const std::string &linuxPath, const std::string &windowsPath, const TextForm &form,
                         bool readOnly, bool exclusive, uint32_t translationMode);
// Writes the appended lines and, when asked, makes them durable.
void FlushText(TextCursor &c, bool durable);
void CloseTextCursor(ENGHandle handle);

// The layout from a field map (count 0: none, no fields).
void SetTextLayout(TextCursor &c, uint16_t count, const EngineFieldDescriptor *descriptors);
void DescribeText(const TextCursor &c, EngineFieldDescriptor *out);
void TextProperties(const TextCursor &c, EngineCursorProperties &p);

void MoveText(TextCursor &c, bool toEnd);
// Moves n lines (0: stays) and reads the line landed on into record.
void FetchText(TextCursor &c, long n, void *record, EngineRecordProperties *properties);
void AppendText(TextCursor &c, const uint8_t *records, size_t count);

void GetTextField(const TextCursor &c, int field, const uint8_t *record, void *dest, uint16_t *blank);
void PutTextField(const TextCursor &c, int field, uint8_t *record, const void *source);

void GetTextProperty(TextCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
void SetTextProperty(TextCursor &c, uint32_t id, uintptr_t value);
