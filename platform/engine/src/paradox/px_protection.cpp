// Protection of Paradox tables (see px_protection.h), through OpenSSL's
// libcrypto. Protection block: "VLPK", 12 reserved bytes, the 16-byte salt,
// the 32-byte verifier.
#include "platform/engine/src/paradox/px_protection.h"


#include <cctype>
#include <cstring>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/security/crypto_entries.h"

namespace {

// Turns a password into a table cipher and applies it to blocks. Protect draws a salt, derives key
// and verifier bytes in one scrypt run and stores only salt and verifier; Unlock repeats the
// derivation with the stored salt and compares verifiers. The resulting PxCipher holds just the
// key, so callers supply a tweak for each call, from PxTweak for numbered blocks or from
// BlobFileCipher for units of a BLOB file. Data decrypts only with the tweak it was encrypted
// with.
constexpr char kMagic[4] = {'V', 'L', 'P', 'K'};
// With the 16 bytes before the salt these add up to kPxProtectionBytes: 16 + 16 + 32 = 64.
constexpr size_t kSalt = 16, kVerifier = 32;

// 64 bytes of key (two AES-256 keys for XTS) and 32 of verifier.
bool Derive(const std::string &password, const uint8_t *salt, uint8_t *out) {
  // These costs need about 16 MB (128 * 16384 * 8), below the 64 MB limit passed. Changing N, r or
  // p changes the derived bytes, and existing tables would no longer open.
  return crypto::EVP_PBE_scrypt(password.data(), password.size(), salt, kSalt, 1 << 14, 8, 1, 64 * 1024 * 1024, out, 96) == 1;
}

void Crypt(const uint8_t *key, uint64_t tweak, uint8_t *data, size_t size, bool encrypt) {
  uint8_t iv[16] = {};
  // The tweak fills the low eight bytes in little-endian order; the upper eight stay zero.
  for (int i = 0; i < 8; ++i) iv[i] = uint8_t(tweak >> (8 * i));
  EVP_CIPHER_CTX *ctx = crypto::EVP_CIPHER_CTX_new();
  int out = 0;
  // XTS treats one update call as one data unit, so the whole block must go through at once.
  bool ok = ctx && crypto::EVP_CipherInit_ex(ctx, crypto::EVP_aes_256_xts(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            crypto::EVP_CipherUpdate(ctx, data, &out, data, int(size)) == 1 && size_t(out) == size;
  crypto::EVP_CIPHER_CTX_free(ctx);
  if (!ok) Fail(kEngNotApplicable, "The table's cipher failed.");
}

}  // namespace

std::shared_ptr<const PxCipher> PxCipher::Protect(const std::string &password, uint8_t *block) {
  std::memset(block, 0, kPxProtectionBytes);
  std::memcpy(block, kMagic, sizeof kMagic);
  uint8_t *salt = block + 16;
  if (crypto::RAND_bytes(salt, int(kSalt)) != 1) Fail(kEngNotApplicable, "No random bytes for the table's key.");
  uint8_t derived[96];
  if (!Derive(password, salt, derived)) Fail(kEngOutOfMemory, "The table's key could not be derived.");
  auto cipher = std::make_shared<PxCipher>();
  std::memcpy(cipher->key_, derived, 64);
  std::memcpy(block + 16 + kSalt, derived + 64, kVerifier);
  // A plain memset of a dying buffer could be optimised away; this call is not.
  crypto::OPENSSL_cleanse(derived, sizeof derived);
  return cipher;
}

std::shared_ptr<const PxCipher> PxCipher::Unlock(const std::vector<std::string> &passwords, const uint8_t *block) {
  // A block without the marker gives null, just as a wrong password does.
  if (std::memcmp(block, kMagic, sizeof kMagic) != 0) return nullptr;
  // The salt belongs to the table, so each password tried costs a full derivation.
  for (const std::string &password : passwords) {
    uint8_t derived[96];
    if (!Derive(password, block + 16, derived)) continue;
    // Takes the same time wherever the bytes differ.
    bool match = crypto::CRYPTO_memcmp(derived + 64, block + 16 + kSalt, kVerifier) == 0;
    std::shared_ptr<PxCipher> cipher;
    if (match) {
      cipher = std::make_shared<PxCipher>();
      std::memcpy(cipher->key_, derived, 64);
    }
    crypto::OPENSSL_cleanse(derived, sizeof derived);
    if (cipher) return cipher;
  }
  return nullptr;
}

PxCipher::~PxCipher() { crypto::OPENSSL_cleanse(key_, sizeof key_); }

void PxCipher::Encrypt(uint64_t tweak, uint8_t *data, size_t size) const { Crypt(key_, tweak, data, size, true); }
void PxCipher::Decrypt(uint64_t tweak, uint8_t *data, size_t size) const { Crypt(key_, tweak, data, size, false); }

uint64_t PxTweak(const std::string &path, uint16_t block) {
  uint64_t file = 0;
  // Only the extension is hashed, in upper case, so renaming the table or changing its case keeps
  // it readable. "PX" gives 80 * 37 + 88 = 3048. A path without a dot is hashed whole.
  for (size_t i = path.find_last_of('.') + 1; i < path.size(); ++i) file = file * 37 + uint8_t(std::toupper(uint8_t(path[i])));
  // The low 16 bits hold the block number: block 5 of a .PX gets 3048 * 65536 + 5.
  return (file & 0xFFFFFFFFFFFF) << 16 | block;
}

namespace {

class BlobFileCipher : public FileCipher {
 public:
  BlobFileCipher(std::shared_ptr<const PxCipher> cipher, const std::string &path) : cipher_(std::move(cipher)) {
    // Units number far beyond a block number: the tweaks never meet PxTweak's.
    file_ = PxTweak(path, 0) >> 16 << 40;
  }
  uint64_t ClearPrefix() const override { return 4096; }
  void Encrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const override {
    // The cipher works in place, so the input is copied first and left unchanged.
    std::memcpy(out, in, kUnit);
    // The file's hash starts at bit 40, so unit numbers must stay below 2^40 for the two parts not
    // to mix.
    cipher_->Encrypt(file_ | unit, out, kUnit);
  }
  void Decrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const override {
    std::memcpy(out, in, kUnit);
    cipher_->Decrypt(file_ | unit, out, kUnit);
  }

 private:
  // Shared ownership keeps the key alive as long as this file cipher exists.
  std::shared_ptr<const PxCipher> cipher_;
  uint64_t file_ = 0;
};

}  // namespace

std::shared_ptr<const FileCipher> PxBlobFileCipher(std::shared_ptr<const PxCipher> cipher, const std::string &path) {
  return std::make_shared<BlobFileCipher>(std::move(cipher), path);
}
