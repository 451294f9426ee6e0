// Keys, maintenance, rebuilds and checks of Koral index orders. Unique
// orders keep the first record of each key: a later record with the same
// key is left out, and deleting the first does not bring it in (a rebuild
// does).
#include "platform/engine/src/koral/koral_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/key_sorter.h"

int KeyFieldOf(const std::string &expression, const DbfHeader &header) {
  size_t b = expression.find_first_not_of(' ');
  size_t e = expression.find_last_not_of(' ');
  std::string name = b == std::string::npos ? std::string() : expression.substr(b, e - b + 1);
  int field = header.FieldNamed(name);
  if (field >= 0 && header.fields[size_t(field)].IsBlob())
    FailWith(kEngBadKeyExpression, kContextIndex, expression, "A BLOB field cannot be a key.");
  return field;
}

size_t SortMemory() {
  long mb = std::atol(Engine().configuration.Value("ENGINE", "SORT MB").c_str());
  return size_t(mb > 0 ? mb : 64) * 1024 * 1024;
}

KoralIndex::KoralIndex(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver)
    : definition_(std::move(definition)), header_(header), driver_(driver) {
  if (definition_.field >= 0) {
    const DbfField &f = header_.fields[size_t(definition_.field)];
    order_ = FieldKeyOrder(f, &driver_, definition_.bcd);
    definition_.keyType = KeyTypeOf(f, definition_.bcd);
  } else {
    host_ = HostExpression::Open(definition_.expression, header_, driver_, definition_.bcd);
    order_ = host_->Order();
    definition_.keyType = host_->KeyType();
  }
  order_.descending = definition_.descending;
  if (!definition_.condition.empty()) condition_ = HostExpression::Open(definition_.condition, header_, driver_);
}

KoralIndex::KoralIndex(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver,
                       KeyOrder stated)
    : definition_(std::move(definition)), header_(header), driver_(driver), order_(stated), makesKeys_(false) {
  order_.descending = definition_.descending;
}

namespace {
[[noreturn]] void FailKeysNotMade(const IndexDefinition &d) {
  FailWith(kEngNotApplicable, kContextIndex, d.fileName,
           "The keys of " + d.fileName + (d.tagName.empty() ? "" : " tag " + d.tagName) +
               " are not made where no host evaluates " + d.expression + ".");
}
}  // namespace

bool KoralIndex::Holds(const uint8_t *record, uint32_t recordNumber) const {
  if (!makesKeys_ && !definition_.condition.empty()) FailKeysNotMade(definition_);
  return !condition_ || condition_->Accepts(record, recordNumber);
}

void KoralIndex::KeyOf(const uint8_t *record, uint8_t *key, uint32_t recordNumber) const {
  if (!makesKeys_) FailKeysNotMade(definition_);
  if (host_) return host_->KeyOf(record, recordNumber, key);
  MakeFieldKey(header_.fields[size_t(definition_.field)], order_, driver_, record, key);
}

bool KoralIndex::Key(const uint8_t *record, uint32_t recordNumber, uint8_t *key) const {
  if (!Holds(record, recordNumber)) return false;
  KeyOf(record, key, recordNumber);
  return true;
}

bool KoralIndex::KeyUnchanged(const uint8_t *before, const uint8_t *after) const {
  if (definition_.field < 0 || condition_) return false;
  const DbfField &f = header_.fields[size_t(definition_.field)];
  return std::memcmp(before + f.offset, after + f.offset, f.length) == 0;
}

void KoralIndex::Added(uint32_t record, const uint8_t *key) {
  if (!key) return;
  if (definition_.unique) {
    BTree::Position p;
    if (tree_->Seek(p, key) && order_.Compare(p.Entry().key, key) == 0) return;
  }
  tree_->Insert(key, record);
}

void KoralIndex::Changed(uint32_t record, const uint8_t *before, const uint8_t *after) {
  if (!before && !after) return;
  if (before && after && std::memcmp(before, after, order_.length) == 0) return;
  bool held = before && tree_->Remove(before, record);
  // A record a unique order left out stays out until a rebuild; one its
  // condition kept out comes in like a new one.
  if (held || !before || !definition_.unique) Added(record, after);
}

KeyBlock::KeyBlock(const std::vector<std::shared_ptr<KoralIndex>> &orders, size_t records) : orders_(orders) {
  for (const auto &order : orders) slot_ = std::max<size_t>(slot_, size_t(order->KeyLength()) + 1);
  size_t size = slot_ * orders.size() * records;
  if (size > sizeof inline_) {
    heap_.resize(size);
    data_ = heap_.data();
  }
}

void KeyBlock::Make(size_t r, size_t i, const uint8_t *record, uint32_t recordNumber) {
  uint8_t *slot = Slot(r, i);
  slot[0] = orders_[i]->Key(record, recordNumber, slot + 1) ? 1 : 0;
}

void KoralIndex::Rebuild(uint32_t count, const std::function<const uint8_t *(uint32_t)> &record, size_t sortMemory,
                         const RecordAdmits &admits) {
  KeySorter sorter(order_, sortMemory);
  sorter.Reserve(count);
  std::vector<uint8_t> key(order_.length);
  for (uint32_t n = 1; n <= count; ++n) {
    const uint8_t *r = record(n);
    if ((admits && !admits(r, n)) || !Holds(r, n)) continue;
    KeyOf(r, key.data(), n);
    sorter.Add(key.data(), n);
  }
  Clear();
  std::vector<uint8_t> last;
  tree_->Build([&](TreeEntry &e) {
    while (sorter.Next(e)) {
      if (definition_.unique && !last.empty() && order_.Compare(last.data(), e.key) == 0) continue;
      if (definition_.unique) last.assign(e.key, e.key + order_.length);
      return true;
    }
    return false;
  });
}

void KoralIndex::Check(uint32_t count, const std::function<const uint8_t *(uint32_t)> &record,
                       std::vector<std::string> &problems) {
  const std::string name = definition_.fileName + (definition_.tagName.empty() ? "" : " tag " + definition_.tagName);
  std::vector<std::string> own;
  auto entries = tree_->Check(own);
  for (const std::string &p : own) problems.push_back(name + ": " + p);
  if (!makesKeys_) return CheckStructure(name, count, entries, problems);
  std::vector<uint8_t> key(order_.length);
  std::vector<bool> present(size_t(count) + 1);
  for (auto &[bytes, n] : entries) {
    if (n == 0 || n > count) {
      problems.push_back(name + ": an entry points at record " + std::to_string(n) + " of " + std::to_string(count));
      continue;
    }
    if (present[n]) problems.push_back(name + ": record " + std::to_string(n) + " is indexed twice");
    present[n] = true;
    if (!Holds(record(n), n)) {
      problems.push_back(name + ": record " + std::to_string(n) + " is indexed but its condition is false");
      continue;
    }
    KeyOf(record(n), key.data(), n);
    if (std::memcmp(key.data(), bytes.data(), key.size()) != 0)
      problems.push_back(name + ": the key of record " + std::to_string(n) + " differs from the record");
  }
  if (definition_.unique) {
    for (size_t i = 1; i < entries.size(); ++i)
      if (order_.Compare(entries[i - 1].first.data(), entries[i].first.data()) == 0)
        problems.push_back(name + ": a key is held twice in a unique order");
    // Every record's key is in the order, though perhaps through another record.
    for (uint32_t n = 1; n <= count; ++n) {
      if (present[n] || !Holds(record(n), n)) continue;
      KeyOf(record(n), key.data(), n);
      BTree::Position p;
      if (!tree_->Seek(p, key.data()) || order_.Compare(p.Entry().key, key.data()) != 0)
        problems.push_back(name + ": the key of record " + std::to_string(n) + " is missing");
    }
    return;
  }
  size_t held = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    if (!Holds(record(n), n)) continue;
    ++held;
    if (!present[n]) problems.push_back(name + ": record " + std::to_string(n) + " is not indexed");
  }
  if (entries.size() != held)
    problems.push_back(name + ": " + std::to_string(entries.size()) + " entries for " + std::to_string(held) +
                       " records");
}

void KoralIndex::CheckStructure(const std::string &name, uint32_t count,
                                const std::vector<std::pair<std::vector<uint8_t>, uint32_t>> &entries,
                                std::vector<std::string> &problems) const {
  std::vector<bool> present(size_t(count) + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto &[bytes, n] = entries[i];
    if (!order_.Valid(bytes.data()))
      problems.push_back(name + ": the key of record " + std::to_string(n) + " is no key of its kind");
    if (definition_.unique && i > 0 && order_.Compare(entries[i - 1].first.data(), bytes.data()) == 0)
      problems.push_back(name + ": a key is held twice in a unique order");
    if (n == 0 || n > count) {
      problems.push_back(name + ": an entry points at record " + std::to_string(n) + " of " + std::to_string(count));
      continue;
    }
    if (present[n]) problems.push_back(name + ": record " + std::to_string(n) + " is indexed twice");
    present[n] = true;
  }
  // A unique order leaves out records whose key another holds, a condition
  // the records it refuses; otherwise every record is in the order.
  if (definition_.unique || !definition_.condition.empty()) return;
  for (uint32_t n = 1; n <= count; ++n)
    if (!present[n]) problems.push_back(name + ": record " + std::to_string(n) + " is not indexed");
  if (entries.size() != count)
    problems.push_back(name + ": " + std::to_string(entries.size()) + " entries for " + std::to_string(count) +
                       " records");
}
