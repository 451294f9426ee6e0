// The cryptographic library's entries as the engine calls them: the library
// loads when a protected table or the security system first needs it.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/win32/kernel/on_demand_library.h"

namespace crypto {

OnDemandLibrary &Library();

VELMORA_ON_DEMAND_ENTRY(Library, CRYPTO_memcmp)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CIPHER_CTX_ctrl)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CIPHER_CTX_free)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CIPHER_CTX_new)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CipherFinal_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CipherInit_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_CipherUpdate)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_DecryptFinal_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_DecryptInit_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_DecryptUpdate)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_EncryptFinal_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_EncryptInit_ex)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_EncryptUpdate)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_PBE_scrypt)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_aes_256_gcm)
VELMORA_ON_DEMAND_ENTRY(Library, EVP_aes_256_xts)
VELMORA_ON_DEMAND_ENTRY(Library, OPENSSL_cleanse)
VELMORA_ON_DEMAND_ENTRY(Library, RAND_bytes)

}  // namespace crypto
