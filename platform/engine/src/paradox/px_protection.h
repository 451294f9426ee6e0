// Password protection of Paradox tables, in a scheme of our own: the key is
// derived from the password with scrypt and a random salt, and every data
// block of the table, of its indexes and of its BLOB file is encrypted with
// AES-256-XTS, the block's number (and its file) as the tweak. The header stays readable;
// its protection field holds our marker and its last 64 bytes the salt and
// a verifier (more bytes of the derived key, never the password). Tables
// protected by other programs use another scheme and stay closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The header's protection field for tables protected our way (a format
// constant, not a secret).
constexpr uint32_t kPxOurProtection = 0x3150564Cu;  // "LVP1"
// Bytes at the end of the header that hold the salt and the verifier.
constexpr size_t kPxProtectionBytes = 64;

class PxCipher {
 public:
  // A new protection for the password: fills block (kPxProtectionBytes)
  // with a fresh salt and the verifier.
  static std::shared_ptr<const PxCipher> Protect(const std::string &password, uint8_t *block);
  // The cipher of the first password that opens the protection block, or
  // null when none does.
  static std::shared_ptr<const PxCipher> Unlock(const std::vector<std::string> &passwords, const uint8_t *block);

  ~PxCipher();
  // In place; size is at least 16 bytes. The tweak names the block.
  void Encrypt(uint64_t tweak, uint8_t *data, size_t size) const;
  void Decrypt(uint64_t tweak, uint8_t *data, size_t size) const;

 private:
  uint8_t key_[64] = {};
};

// The tweak of block n of the file at path (files of a family differ).
uint64_t PxTweak(const std::string &path, uint16_t block);

class FileCipher;
// The BLOB file of a protected table through its block cache: every
// 512-byte unit after the 4 KB header block is encrypted with the table's
// cipher, the unit's number (and its file) as the tweak.
std::shared_ptr<const FileCipher> PxBlobFileCipher(std::shared_ptr<const PxCipher> cipher, const std::string &path);
