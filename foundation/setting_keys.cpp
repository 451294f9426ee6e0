// The key records of the settings file and their accessors, all generated
// from the one table in setting_keys.h: a record per key holds its section,
// key, default, cached flag and cache cell; the kind's record type knows how
// to read and write it.
#include "foundation/setting_keys.h"

namespace {

// What every key record shares: its names and whether its cache holds the
// file's value.
class SettingKey {
 public:
  SettingKey(const char *section, const char *key) : section_(section), key_(key) {}
  // Leaves the old value in place; the next Get reads the file and replaces it.
  void Forget() { cached_ = false; }

 protected:
  // Both names point at string literals made by the table macros, so they are neither copied nor
  // released.
  const char *section_;
  const char *key_;
  bool cached_ = false;
};

class IntKey : public SettingKey {
 public:
  IntKey(const char *section, const char *key, int defaultValue) : SettingKey(section, key), default_(defaultValue) {}
  int Get() {
    if (!cached_) {
      value_ = ReadIntSetting(section_, key_, default_);
      cached_ = true;
    }
    return value_;
  }
  void Set(int value) {
    value_ = value;
    WriteIntSetting(section_, key_, value);
  }

 private:
  int default_;
  int value_ = 0;
};

// The size is a template argument because it dimensions the local read buffer: 150 leaves room for
// 149 characters and the null.
template <int Size>
class TextKey : public SettingKey {
 public:
  TextKey(const char *section, const char *key, const char *defaultValue)
      : SettingKey(section, key), default_(defaultValue) {}
  CString Get() {
    if (!cached_) {
      char buffer[Size];
      GetProfileText(section_, key_, default_, buffer, Size);
      value_ = buffer;
      cached_ = true;
    }
    return value_;
  }
  // A null value deletes the key; the cache then holds "".
  void Set(const char *value) {
    value_ = value ? ProfileTextLine(value) : CString();
    WriteProfileText(section_, key_, value);
  }

 private:
  const char *default_;
  CString value_;
};

class PairKey : public SettingKey {
 public:
  PairKey(const char *section, const char *key, int zeroAs) : SettingKey(section, key), zeroAs_(zeroAs) {}
  SettingPair Get() {
    if (!cached_) {
      ReadTwoIntSetting(value_, section_, key_);
      // Each number is replaced on its own: with zeroAs 10, a stored "0 12" is served as 10 and
      // 12. This happens on reading; Set keeps a zero as given.
      if (value_.first == 0) value_.first = zeroAs_;
      if (value_.second == 0) value_.second = zeroAs_;
      cached_ = true;
    }
    return value_;
  }
  void Set(const SettingPair &value) {
    value_ = value;
    WriteTwoIntSetting(section_, key_, value.first, value.second);
  }

 private:
  int zeroAs_;
  SettingPair value_;
};

class RectKey : public SettingKey {
 public:
  using SettingKey::SettingKey;
  SettingRect Get() {
    if (!cached_) {
      ReadRectSetting(value_, section_, key_);
      cached_ = true;
    }
    return value_;
  }
  void Set(const SettingRect &value) {
    value_ = value;
    WriteRectSetting(section_, key_, value.left, value.top, value.right, value.bottom);
  }

 private:
  SettingRect value_;
};

class ColorKey : public SettingKey {
 public:
  using SettingKey::SettingKey;
  std::optional<ColorElement> Get() {
    if (!cached_) {
      std::optional<ColorElement> element = ReadColorElementSetting(section_, key_);
      // Leaves before the flag is set, so an unusable entry is not cached and value_ keeps what it
      // held.
      if (!element) return std::nullopt;
      value_ = *element;
      cached_ = true;
    }
    return value_;
  }
  void Set(const ColorElement &value) {
    value_ = value;
    WriteColorElementSetting(section_, key_, value);
  }

 private:
  ColorElement value_{};
};

// The extra arguments begin with an empty one, so __VA_ARGS__ brings its own comma: an integer row
// becomes IntKey ScrivEditorTabSize{"ScrivEditor", "TabSize" , 3}. Rows without a default pass
// nothing and leave no stray comma behind.
#define VELMORA_RECORD(Type, Section, Key, ...) \
  Type VELMORA_SETTING_NAME(, Section, Key){VELMORA_SETTING_TEXT(Section), VELMORA_SETTING_TEXT(Key) __VA_ARGS__};
#define VELMORA_RECORD_INT(Section, Key, Default) VELMORA_RECORD(IntKey, Section, Key, , Default)
#define VELMORA_RECORD_TEXT(Section, Key, Default, Size) VELMORA_RECORD(TextKey<Size>, Section, Key, , Default)
#define VELMORA_RECORD_PAIR(Section, Key, ZeroAs) VELMORA_RECORD(PairKey, Section, Key, , ZeroAs)
#define VELMORA_RECORD_RECT(Section, Key) VELMORA_RECORD(RectKey, Section, Key)
#define VELMORA_RECORD_COLOR(Section, Key) VELMORA_RECORD(ColorKey, Section, Key)
namespace record {
// Defines one object per row, named by section and key without a prefix. The namespace keeps these
// names apart from the rest of the source, and the list and the accessors below refer to them
// through it.
VELMORA_SETTING_KEYS(VELMORA_RECORD_INT, VELMORA_RECORD_TEXT, VELMORA_RECORD_PAIR, VELMORA_RECORD_RECT,
                     VELMORA_RECORD_COLOR)
}  // namespace record

// One macro serves all five kinds, because whatever follows the key falls into the ellipsis and is
// ignored.
#define VELMORA_LIST_KEY(Section, Key, ...) &record::VELMORA_SETTING_NAME(, Section, Key),
// Holds base-class pointers, which is enough since Forget needs nothing from the derived types.
// Being generated from the same table, the list cannot miss a key that has a record.
SettingKey *const allKeys[] = {VELMORA_SETTING_KEYS(VELMORA_LIST_KEY, VELMORA_LIST_KEY, VELMORA_LIST_KEY,
                                                    VELMORA_LIST_KEY, VELMORA_LIST_KEY)};

}  // namespace

// Pastes a Get and a Set function around one record, outside the unnamed namespace so that other
// sources can link to them. The types given here must agree with those of VELMORA_DECLARE in the
// header.
#define VELMORA_ACCESSORS(Section, Key, Value, SetValue)                                      \
  Value VELMORA_SETTING_NAME(Get, Section, Key)() {                                            \
    return record::VELMORA_SETTING_NAME(, Section, Key).Get();                                 \
  }                                                                                            \
  void VELMORA_SETTING_NAME(Set, Section, Key)(SetValue value) {                               \
    record::VELMORA_SETTING_NAME(, Section, Key).Set(value);                                   \
  }
#define VELMORA_ACCESSORS_INT(Section, Key, Default) VELMORA_ACCESSORS(Section, Key, int, int)
#define VELMORA_ACCESSORS_TEXT(Section, Key, Default, Size) \
  VELMORA_ACCESSORS(Section, Key, CString, const char *)
#define VELMORA_ACCESSORS_PAIR(Section, Key, ZeroAs) \
  VELMORA_ACCESSORS(Section, Key, SettingPair, const SettingPair &)
#define VELMORA_ACCESSORS_RECT(Section, Key) VELMORA_ACCESSORS(Section, Key, SettingRect, const SettingRect &)
// The getter may give no element, but the setter takes a plain one, so an entry cannot be set to
// "none" through it.
#define VELMORA_ACCESSORS_COLOR(Section, Key) \
  VELMORA_ACCESSORS(Section, Key, std::optional<ColorElement>, const ColorElement &)
VELMORA_SETTING_KEYS(VELMORA_ACCESSORS_INT, VELMORA_ACCESSORS_TEXT, VELMORA_ACCESSORS_PAIR, VELMORA_ACCESSORS_RECT,
                     VELMORA_ACCESSORS_COLOR)

void ClearSettingCaches() {
  // Touches memory only: nothing is written, and since setters write at once no change is lost.
  for (SettingKey *key : allKeys) key->Forget();
}

// The next sources of a unity build share this translation unit.
#undef VELMORA_RECORD
#undef VELMORA_RECORD_INT
#undef VELMORA_RECORD_TEXT
#undef VELMORA_RECORD_PAIR
#undef VELMORA_RECORD_RECT
#undef VELMORA_RECORD_COLOR
#undef VELMORA_LIST_KEY
#undef VELMORA_ACCESSORS
#undef VELMORA_ACCESSORS_INT
#undef VELMORA_ACCESSORS_TEXT
#undef VELMORA_ACCESSORS_PAIR
#undef VELMORA_ACCESSORS_RECT
#undef VELMORA_ACCESSORS_COLOR
