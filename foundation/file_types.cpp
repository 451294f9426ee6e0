// The file-type table and its accessors.
#include "foundation/file_types.h"

#include <initializer_list>

#include "foundation/res_string.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

struct FileTypeRecord {
  // Seven bytes hold the longest extensions, such as ".shtml", with their terminator.
  char extension[7];  // with its dot, at most 6 characters
  int32_t textIdA;    // -1: none
  int32_t textIdB;
  int32_t filterTextId;
  uint8_t flags;
  int32_t category;
  int32_t bitmapId;   // -1: none
};

// A row's position is its type number, so inserting or moving a row would break the numbers fixed
// elsewhere: the switch in GetFileTypeFilterList, the inline getters and kNoFileType, which must
// stay the row with the empty extension. The table is not const because the preferred flag is
// changed in place. At the start only ".gif" carries it (0x13 is 0x10, 0x02 and 0x01 together).
FileTypeRecord table[kFileTypeCount] = {
    {".dbf", 32050, 32051, 22000, 0x03, 0, 610},
    {".db", 32050, 32051, 22001, 0x03, 0, 610},
    {".qry", 32052, 32053, 22002, 0x01, 5, 612},
    {".sql", 32052, 32053, 22003, 0x01, 5, 612},
    {".jfm", 32054, 32055, 22010, 0x07, 3, 613},
    {".jfo", 32054, -1, 22011, 0x03, 3, 613},
    {".jcf", -1, 32072, 22014, 0x07, 4, 627},
    {".jco", -1, -1, 22015, 0x02, 4, 627},
    {".cc", 32070, 32061, 22018, 0x04, 4, 625},
    {".co", 32070, -1, 22019, 0x03, 4, 625},
    {".jrp", 32056, 32057, 22030, 0x07, 1, 614},
    {".jro", 32056, -1, 22031, 0x03, 1, 614},
    {".js", 32060, 32061, 22050, 0x03, 3, 616},
    {".jo", 32060, -1, 22051, 0x03, 3, 616},
    {".html", 32073, -1, 22054, 0x0b, 11, 629},
    {".htm", 32073, -1, 22055, 0x0b, 11, 629},
    {".shtml", 32073, -1, 22056, 0x0b, 13, 629},
    {".asp", 32073, -1, 22057, 0x0b, 13, 629},
    {".url", -1, -1, 22058, 0x0b, 13, -1},
    {".h", -1, 32061, 22059, 0x04, 13, -1},
    {".bmp", 32062, 32063, 22060, 0x02, 6, 617},
    {".gif", 32062, 32063, 22062, 0x13, 6, 617},
    {".jpg", 32062, 32063, 22063, 0x03, 6, 617},
    {".jpeg", 32062, 32063, 22064, 0x03, 6, 617},
    {".xbm", 32062, 32063, 22065, 0x03, 6, 617},
    {".tif", 32062, 32063, 22066, 0x03, 6, 617},
    {".tiff", 32062, 32063, 22067, 0x03, 6, 617},
    {".wmf", 32062, 32063, 22068, 0x03, 6, 617},
    {".emf", 32062, 32063, 22069, 0x03, 6, 617},
    {".pcx", 32062, 32063, 22070, 0x02, 6, 617},
    {".eps", 32062, 32063, 22071, 0x03, 6, 617},
    {".wav", -1, -1, 22080, 0x00, 7, 618},
    {".dbt", -1, -1, 22110, 0x00, 13, -1},
    {".ndx", -1, -1, 22111, 0x01, 13, -1},
    {".mdx", -1, -1, 22112, 0x00, 13, -1},
    {".dbk", -1, -1, 22113, 0x00, 13, -1},
    {".tbk", -1, -1, 22114, 0x00, 13, -1},
    {".mbk", -1, -1, 22115, 0x00, 13, -1},
    {".txt", -1, 32068, 22120, 0x08, 13, 621},
    {".txt", -1, -1, 22121, 0x00, 13, -1},
    {".txt", -1, -1, 22122, 0x00, 13, -1},
    {"", -1, -1, 22151, 0x00, 13, -1},
    {".*", -1, -1, 22152, 0x00, 13, -1},
    {".dll", -1, -1, 22160, 0x00, 13, -1},
    {".exe", 32069, -1, 22161, 0x00, 13, 623},
    {".bat", 32069, 32068, 22162, 0x08, 13, 623},
    {".com", 32069, -1, 22163, 0x00, 13, 623},
    {".org", -1, -1, 22171, 0x00, 13, -1},
};

// The single bounds check behind the accessors: -1 or 48 lands on row 41. It returns a writable
// reference because SetPreferredFileType changes the flags through it.
FileTypeRecord &Record(int type) { return table[type >= 0 && type < kFileTypeCount ? type : kNoFileType]; }

// The test for -1 must come before the cast, which would turn it into a huge unsigned id.
const char *ActionText(int32_t id) { return id == -1 ? nullptr : LoadResStringEx(UINT(id), 1); }

// Reduces the masked value to 0 or 1, so that bit 0x08 reads as 1 and not 8.
int FlagBit(int type, uint8_t bit) { return (Record(type).flags & bit) ? 1 : 0; }

}  // namespace

const char *GetFileTypeExtension(int type) { return Record(type).extension; }

// The first match wins, so ".txt" gives 38 and never 39 or 40. An empty text needs no special
// case, as it matches row 41 itself.
int GetFileTypeFromExtension(const char *extension) {
  if (!extension) return kNoFileType;
  for (int type = 0; type < kFileTypeCount; ++type)
    if (AnsiEqualNoCase(table[type].extension, extension)) return type;
  return kNoFileType;
}

const char *GetFileTypePrimaryActionText(int type) { return ActionText(Record(type).textIdA); }

const char *GetFileTypeSecondaryActionText(int type) { return ActionText(Record(type).textIdB); }

bool HasFileTypeActionText(int type) { return Record(type).textIdA != -1 || Record(type).textIdB != -1; }

int GetFileTypeFilterTextId(int type) { return Record(type).filterTextId; }

int GetFileTypeResourceId(int type) { return Record(type).bitmapId; }

int GetFileTypeCategory(int type) { return Record(type).category; }

int GetFileTypeFlagBit0(int type) { return FlagBit(type, 0x01); }
int GetFileTypeFlagBit1(int type) { return FlagBit(type, 0x02); }
int GetFileTypeFlagBit2(int type) { return FlagBit(type, 0x04); }
int GetFileTypeFlagBit3(int type) { return FlagBit(type, 0x08); }

bool IsImageFileType(int type) { return Record(type).category == kCategoryImages; }

int GetFileTypeFilterList(int type, int types[3]) {
  // Writes the group to the caller's array and returns its size. No group may exceed three
  // entries, the room the caller provides.
  auto list = [types](std::initializer_list<int> group) {
    int n = 0;
    for (int t : group) types[n++] = t;
    return n;
  };
  // The case labels are row numbers of the table. For 0 and 1 the requested type comes first,
  // while the other groups have a fixed order: asking for 4 gives 12, 13, 4, with the requested
  // type last.
  switch (type) {
    case 0: return list({0, 1});
    case 1: return list({1, 0});
    case 2:
    case 3: return list({2, 3});
    case 4:
    case 12:
    case 13: return list({12, 13, 4});
    case 14:
    case 15: return list({15, 14});
    case 39:
    case 40: return list({40, 39});
    // A type without a group stands alone; a number outside the table, such as 99, becomes 41.
    default: return list({type >= 0 && type < kFileTypeCount ? type : kNoFileType});
  }
}

void SetPreferredFileType(int type) {
  int category = Record(type).category;
  // Clearing the whole category before setting the flag keeps at most one preferred type in it.
  // Choosing 22 takes 21 from 0x13 to 0x03 and then 22 from 0x03 to 0x13; the lower bits are
  // untouched.
  for (FileTypeRecord &record : table)
    if (record.category == category) record.flags &= uint8_t(~kFileTypePreferred);
  Record(type).flags |= kFileTypePreferred;
}

// Reads the flag from the table on each call, so a change by SetPreferredFileType shows at once,
// but only in lists built afterwards.
int GetPreferredFileType(int category) {
  for (int type = 0; type < kFileTypeCount; ++type)
    if (table[type].category == category && (table[type].flags & kFileTypePreferred)) return type;
  return kNoFileType;
}
