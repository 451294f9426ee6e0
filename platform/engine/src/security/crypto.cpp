// libcrypto calls of the security system. Every failure of the library is an
// engine failure (never a silent fall-back to weaker protection).
#include "platform/engine/src/security/crypto.h"


#include <memory>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/security/crypto_entries.h"

namespace {

// Wraps libcrypto for the security system: password derivation, sealing of keys, and the unit
// cipher for table files. A password and salt become 64 bytes, which VerifierOf and KeyOf split;
// the key half then seals or opens other keys with Seal and Open. XtsFileCipher keys one context
// per direction when constructed and afterwards changes only the tweak. Library failures throw
// through CryptoFailed, except in Open, where a failed decryption is an ordinary false.
constexpr size_t kNonce = 12, kTag = 16;

[[noreturn]] void CryptoFailed(const char *what) {
  Fail(kEngNotApplicable, std::string("The cryptographic library failed: ") + what + ".");
}

struct ContextFree {
  void operator()(EVP_CIPHER_CTX *c) const { crypto::EVP_CIPHER_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

Context NewContext() {
  Context c(crypto::EVP_CIPHER_CTX_new());
  if (!c) CryptoFailed("no cipher context");
  return c;
}

}  // namespace

Bytes RandomBytes(size_t count) {
  Bytes out(count);
  if (crypto::RAND_bytes(out.data(), int(count)) != 1) CryptoFailed("no random bytes");
  return out;
}

// The limit of 1 GiB is on scrypt's memory, about 128 * n * r bytes: the default cost needs 128 *
// 32768 * 8, or 32 MiB. A stored cost that needs more than the limit fails here.
Bytes DerivePasswordKeys(const std::string &password, const Bytes &salt, const ScryptCost &cost) {
  Bytes out(64);
  if (crypto::EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), cost.n, cost.r, cost.p,
                     1024ull * 1024 * 1024, out.data(), out.size()) != 1)
    CryptoFailed("scrypt");
  return out;
}

Bytes VerifierOf(const Bytes &derived) { return Bytes(derived.begin(), derived.begin() + 32); }
Bytes KeyOf(const Bytes &derived) { return Bytes(derived.begin() + 32, derived.end()); }

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to be
// freed.
void Wipe(Bytes &bytes) { crypto::OPENSSL_cleanse(bytes.data(), bytes.size()); }

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
bool SameBytes(const Bytes &a, const Bytes &b) {
  return a.size() == b.size() && crypto::CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The key must have 32 bytes, as KeyOf returns. The result is 28 bytes longer than the input: a
// 64-byte key gives 12 + 64 + 16 = 92.
Bytes Seal(const Bytes &key, const Bytes &plain, const Bytes &associated) {
  Bytes out = RandomBytes(kNonce);
  out.resize(kNonce + plain.size() + kTag);
  Context c = NewContext();
  int n = 0;
  // Associated data goes in with a null output, before the plaintext, and the tag can be fetched
  // only after the final call.
  if (crypto::EVP_EncryptInit_ex(c.get(), crypto::EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1 ||
      (!associated.empty() && crypto::EVP_EncryptUpdate(c.get(), nullptr, &n, associated.data(), int(associated.size())) != 1) ||
      crypto::EVP_EncryptUpdate(c.get(), out.data() + kNonce, &n, plain.data(), int(plain.size())) != 1 ||
      crypto::EVP_EncryptFinal_ex(c.get(), out.data() + kNonce + n, &n) != 1 ||
      crypto::EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, int(kTag), out.data() + kNonce + plain.size()) != 1)
    CryptoFailed("AES-GCM");
  return out;
}

bool Open(const Bytes &key, const Bytes &sealed, const Bytes &associated, Bytes &plain) {
  if (key.size() != 32 || sealed.size() < kNonce + kTag) return false;
  size_t length = sealed.size() - kNonce - kTag;
  plain.assign(length, 0);
  Context c = NewContext();
  int n = 0;
  Bytes tag(sealed.end() - kTag, sealed.end());
  // GCM hands out plaintext before it is authenticated; only the final call checks the tag, so the
  // tag must be set before it.
  if (crypto::EVP_DecryptInit_ex(c.get(), crypto::EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1 ||
      (!associated.empty() && crypto::EVP_DecryptUpdate(c.get(), nullptr, &n, associated.data(), int(associated.size())) != 1) ||
      crypto::EVP_DecryptUpdate(c.get(), plain.data(), &n, sealed.data() + kNonce, int(length)) != 1 ||
      crypto::EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, int(kTag), tag.data()) != 1 ||
      crypto::EVP_DecryptFinal_ex(c.get(), plain.data() + n, &n) != 1) {
    // Unverified plaintext must not reach the caller, so it is wiped before the vector is emptied.
    crypto::OPENSSL_cleanse(plain.data(), plain.size());
    plain.clear();
    return false;
  }
  return true;
}

// The header holds the context as void, which keeps the OpenSSL headers out of it; the cast
// restores the type.
void XtsFileCipher::ContextFree::operator()(void *context) const {
  crypto::EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX *>(context));
}

XtsFileCipher::XtsFileCipher(const Bytes &key, uint8_t fileKind, uint64_t clearPrefix)
    : kind_(fileKind), clearPrefix_(clearPrefix) {
  if (key.size() != kKeySize) Fail(kEngNotApplicable, "A table key has 64 bytes.");
  for (int encrypt : {1, 0}) {
    Context c(NewContext().release());
    if (crypto::EVP_CipherInit_ex(static_cast<EVP_CIPHER_CTX *>(c.get()), crypto::EVP_aes_256_xts(), nullptr, key.data(), nullptr,
                          encrypt) != 1)
      CryptoFailed("AES-XTS key");
    (encrypt ? encrypt_ : decrypt_) = std::move(c);
  }
}

void XtsFileCipher::Run(void *context, uint64_t unit, const uint8_t *in, uint8_t *out) const {
  uint8_t tweak[16] = {};
  // The unit number is stored low byte first: unit 258 gives tweak bytes 2, 1, 0 and so on, with
  // the file kind in byte 8.
  for (int i = 0; i < 8; ++i) tweak[i] = uint8_t(unit >> (8 * i));
  tweak[8] = kind_;
  auto *c = static_cast<EVP_CIPHER_CTX *>(context);
  int n = 0;
  // Null cipher and key with direction -1 keep what the constructor set. The call still alters the
  // context, so uses of one direction must not overlap.
  if (crypto::EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, tweak, -1) != 1 ||
      crypto::EVP_CipherUpdate(c, out, &n, in, int(kUnit)) != 1 || crypto::EVP_CipherFinal_ex(c, out + n, &n) != 1)
    CryptoFailed("AES-XTS");
}

void XtsFileCipher::Encrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const { Run(encrypt_.get(), unit, in, out); }
void XtsFileCipher::Decrypt(uint64_t unit, const uint8_t *in, uint8_t *out) const { Run(decrypt_.get(), unit, in, out); }
