// A table driver's fields by name and number, their names, types and
// widths, and their values as fixed-width text (listings, keys, export) and
// as the text shown to the user (the DATE format, the decimal point, .T.).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/dates.h"
#include "foundation/number_text.h"
#include "foundation/packed_decimal.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"

namespace {

constexpr size_t kValueBufferSize = 256;
constexpr uint16_t kFixedDecimalsSubtype = 1286;

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string &text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string WithDecimalPoint(std::string text) {
  const char point = GetRuntimeSettings().decimalPoint;
  if (point != '.') std::replace(text.begin(), text.end(), '.', point);
  return text;
}

std::string TimeText(int32_t ms, bool runtimeForm) {
  DatePair pair{kBlankDay, ms};
  const std::string text = runtimeForm ? FormatDateTime(pair) : FormatDateTime24(pair);
  const size_t blank = text.rfind(' ');
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

std::string BlobPlaceholder(uint8_t kind, bool blank) {
  std::string text = kind == 2 ? "BINARY" : kind == 4 ? "OLE" : "MEMO";
  if (blank)
    for (char &c : text) c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The engine types a listing right-justifies.
bool IsNumericColumn(uint16_t type) {
  return (type >= 5 && type <= 8) || (type >= 12 && type <= 14) || type == 514 || type == 518;
}

std::string Justified(const std::string &text, size_t width, bool numeric) {
  return numeric ? RightAligned(text, width) : Padded(text, width);
}

}  // namespace

bool CMerlaDriver::GetFieldColumnText(const CVar &reference, std::string &out) {
  out.clear();
  if (!IsFieldListed(reference)) return false;
  const EngineFieldDescriptor &descriptor = m_descriptors[ReadFieldRef(reference).number];
  out = Justified(GetFieldDisplayText(reference), std::strlen(descriptor.name), IsNumericColumn(descriptor.type));
  return true;
}

bool CMerlaDriver::GetFieldHeadingText(const CVar &reference, std::string &out) {
  out.clear();
  if (!IsFieldListed(reference)) return false;
  const FieldRefParts parts = ReadFieldRef(reference);
  const EngineFieldDescriptor &descriptor = m_descriptors[parts.number];
  size_t width = IsBlobFieldTag(parts.tag) ? BlobPlaceholder(BlobKindOf(parts), false).size() : parts.width;
  const uint32_t kinds = TagFlags[parts.tag & 63];
  if ((kinds & TF_DATE) && GetRuntimeSettings().century) width += 2;
  if ((kinds & TF_TIME) && !GetRuntimeSettings().hours24) width += 3;
  out = Justified(descriptor.name, width, IsNumericColumn(descriptor.type));
  return true;
}

const CVar *CMerlaDriver::FindFieldReference(const char *name) const {
  for (size_t n = 0; n < m_descriptors.size(); ++n)
    if (strcasecmp(m_descriptors[n].name, name) == 0) return &m_fieldRefs[n];
  return nullptr;
}

const EngineFieldDescriptor &CMerlaDriver::LogicalDescriptor(uint16_t n) const { return m_descriptors[n]; }

const EngineFieldDescriptor *CMerlaDriver::FieldDescriptor(uint16_t number) {
  return number < m_descriptors.size() ? &m_descriptors[number] : nullptr;
}

std::string CMerlaDriver::GetFieldName(const CVar &reference, bool checkRights) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const EngineFieldDescriptor &descriptor = m_descriptors[parts.number];
  if (checkRights && (!CheckRight(kRightRead, false) || descriptor.rights == 2)) return std::string();
  return descriptor.name;
}

char CMerlaDriver::GetFieldTypeLetter(const CVar &reference) const {
  const FieldRefParts parts = ReadFieldRef(reference);
  const EngineFieldDescriptor &descriptor = m_descriptors[parts.number];
  switch (descriptor.type) {
    case 1: case 513: return 'C';
    case 2: case 517: return 'D';
    case 3: return descriptor.subtype == 25 ? 'G' : descriptor.subtype == 26 ? 'B' : 'M';
    case 515: return 'M';
    case 4: case 516: return 'L';
    case 5: case 6: case 12: case 13: case 514: return 'N';
    case 7: case 518: return 'F';
    case 520: return 'G';
    case 521: return 'B';
    // Not in the xBase letters: times and timestamps show as what they
    // hold, bytes as character data, the lock field as unknown.
    case 10: return 'T';
    case 11: return 'T';
    case 9: case 15: return 'C';
    default: return 'U';
  }
}

void CMerlaDriver::GetFieldWidth(const CVar &reference, int32_t &width, int32_t &decimals) const {
  const EngineFieldDescriptor &descriptor = m_descriptors[ReadFieldRef(reference).number];
  width = descriptor.units1;
  decimals = descriptor.units2;
}

const uint8_t *CMerlaDriver::GetFieldReadPointer(const CVar &reference) {
  EnsureFetched();
  if (m_eof) return nullptr;
  return m_recordBuffer + ReadFieldRef(reference).offset;
}

uint8_t *CMerlaDriver::GetFieldWritePointer(const CVar &reference) {
  EnsureFetched();
  return m_recordBuffer + ReadFieldRef(reference).offset;
}

std::string CMerlaDriver::GetFieldRawText(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  EnsureFetched();
  const bool atEnd = m_eof;
  const size_t width = parts.width;
  const uint8_t *bytes = m_recordBuffer + parts.offset;
  alignas(8) uint8_t value[kValueBufferSize] = {};
  uint16_t engineBlank = 0;
  if (!m_koral && !atEnd && !IsBlobFieldTag(parts.tag))
    RecordEngineFailure(EngineGetFieldValue(m_cursor, static_cast<int16_t>(parts.number + 1), m_recordBuffer, value,
                                            &engineBlank));
  const bool blank = atEnd || engineBlank;
  switch (parts.tag) {
    case 1: {
      if (blank) return std::string(width, ' ');
      std::string text(reinterpret_cast<char *>(value), strnlen(reinterpret_cast<char *>(value), width));
      FromTableChars(text.data(), text.data(), static_cast<int32_t>(text.size()));
      return Padded(std::move(text), width);
    }
    case 2:
      return blank ? std::string(8, ' ') : std::string(DayNumberToDigits(GetDate(reference)).digits, 8);
    case 3:
    case 26:
      return Padded(BlobPlaceholder(BlobKindOf(parts), atEnd || IsBlank(reference)), width);
    case 4:
      if (atEnd) return "F";
      return engineBlank ? " " : value[0] ? "T" : "F";
    case 5:
    case 6:
      return blank ? std::string(width, ' ') : RightAligned(std::to_string(GetInteger(reference)), width);
    case 7:
    case 8: {
      if (blank) return std::string(width, ' ');
      const EngineFieldDescriptor &descriptor = m_descriptors[parts.number];
      const int decimals = m_koral || descriptor.subtype == kFixedDecimalsSubtype || parts.tag == 8
                               ? parts.decimals
                               : GetRuntimeSettings().decimals;
      const char saved = GetRuntimeSettings().decimalPoint;
      GetRuntimeSettings().decimalPoint = '.';
      std::string text = FormatNumber(GetNumber(reference), static_cast<int>(width), decimals);
      GetRuntimeSettings().decimalPoint = saved;
      return text;
    }
    case 10:
      return blank ? std::string(8, ' ') : TimeText(GetTime(reference), false);
    case 11: {
      if (blank) return std::string(8, ' ') + ' ' + std::string(8, ' ');
      DatePair pair{};
      GetTimestamp(reference, pair);
      return std::string(DayNumberToDigits(pair.day).digits, 8) + ' ' + TimeText(pair.ms, false);
    }
    case 25: {
      if (atEnd) return std::string(width, ' ');
      std::string text(reinterpret_cast<const char *>(bytes), width);
      FromTableChars(text.data(), text.data(), static_cast<int32_t>(width));
      return text;
    }
    case 21:
    case 22:
    case 24:
      return atEnd ? std::string(width, ' ') : std::string(reinterpret_cast<const char *>(bytes), width);
    case 23:
      if (atEnd) return "F";
      return bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y' ? "T" : "F";
    default:
      return std::string(width, ' ');
  }
}

std::string CMerlaDriver::GetFieldDisplayText(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const std::string raw = GetFieldRawText(reference);
  const bool atEnd = m_eof;
  switch (parts.tag) {
    case 2:
    case 24:
      return FormatDate(atEnd ? kBlankDay : GetDate(reference));
    case 4:
      return raw == "T" ? ".T." : ".F.";
    case 23: {
      if (atEnd) return ".F.";
      const uint8_t byte = m_recordBuffer[parts.offset];
      return byte == 'T' || byte == 't' || byte == 'Y' || byte == 'y' || byte == 1 ? ".T." : ".F.";
    }
    case 7:
    case 8:
    case 21:
    case 22:
      return WithDecimalPoint(raw);
    case 10:
      return atEnd ? raw : TimeText(GetTime(reference), true);
    case 11: {
      DatePair pair{kBlankDay, kBlankTime};
      if (!atEnd) GetTimestamp(reference, pair);
      return FormatDateTime(pair);
    }
    case 1:
    case 3:
    case 5:
    case 6:
    case 25:
    case 26:
      return raw;
    default:
      return std::string();
  }
}

bool CMerlaDriver::RecordDiffers(const uint8_t *saved) {
  EnsureFetched();
  for (size_t n = 0; n < m_descriptors.size(); ++n) {
    const uint16_t tag = m_fieldRefs[n].tag;
    if (m_descriptors[n].type == 519 || IsBlobFieldTag(static_cast<uint8_t>(tag))) continue;
    const FieldRefParts parts = ReadFieldRef(m_fieldRefs[n]);
    if (std::memcmp(saved + parts.offset, m_recordBuffer + parts.offset, parts.width) != 0) return true;
  }
  return false;
}
