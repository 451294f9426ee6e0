// The security system's cryptography, all through libcrypto: random bytes,
// scrypt password derivation, AES-256-GCM for wrapping keys, and the
// AES-256-XTS unit cipher that protected tables' files are encrypted with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/block_cache.h"

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t count);

// The cost of a derivation, stored beside each hash so that it can be raised
// later without invalidating the hashes already kept.
struct ScryptCost {
  uint64_t n = 1u << 15;
  uint32_t r = 8, p = 1;
};

// 64 bytes from a password and its salt: the first half verifies the
// password (kept in the security database), the second is a key-encryption
// key (never kept), so one slow derivation serves both.
Bytes DerivePasswordKeys(const std::string &password, const Bytes &salt, const ScryptCost &cost);
Bytes VerifierOf(const Bytes &derived);
Bytes KeyOf(const Bytes &derived);
// Clears key material before its memory goes.
void Wipe(Bytes &bytes);
// Constant-time comparison.
bool SameBytes(const Bytes &a, const Bytes &b);

// AES-256-GCM with a fresh random nonce: nonce || ciphertext || tag. The
// associated data binds a wrapped key to what it belongs to.
Bytes Seal(const Bytes &key, const Bytes &plain, const Bytes &associated);
// The plaintext, or false when the key, the data or the association differ.
bool Open(const Bytes &key, const Bytes &sealed, const Bytes &associated, Bytes &plain);

// A protected table's file cipher. XTS is the standard mode for data kept at
// fixed places that are rewritten in place (disk sectors, here 512-byte
// units of records, memo blocks and index pages): each unit is encrypted
// alone with its number as the tweak, so a rewrite changes only its own unit
// and reveals no more than that the unit changed, where a stream mode with a
// location nonce would reveal the XOR of the old and new contents. The file
// kind goes into the tweak too, so equal units of the table and of its memo
// file never encrypt alike.
class XtsFileCipher : public FileCipher {
 public:
  static constexpr size_t kKeySize = 64;
  XtsFileCipher(const Bytes &key, uint8_t fileKind, uint64_t clearPrefix);
  uint64_t ClearPrefix() const override { return clearPrefix_; }
  void Encrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const override;
  void Decrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const override;

 private:
  struct ContextFree {
    void operator()(void *context) const;
  };
  using Context = std::unique_ptr<void, ContextFree>;
  void Run(void *context, uint64_t unit, const uint8_t *in, uint8_t *out) const;
  // One keyed context each way, made once: only the tweak changes per unit.
  Context encrypt_, decrypt_;
  uint8_t kind_;
  uint64_t clearPrefix_;
};
