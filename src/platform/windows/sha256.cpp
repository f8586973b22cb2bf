// SHA-256 through the system's CNG library (bcrypt).
#include "platform/windows/win32.h"  // windows.h comes before the other system headers

#include <array>

#include <bcrypt.h>

#include "platform/file_chunks.h"
#include "platform/files.h"
#include "platform/hex.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

constexpr std::size_t DIGEST_BYTES = 32;

std::error_code digest_failure() { return std::make_error_code(std::errc::not_enough_memory); }

// One provider for the whole process: opening one is slow, and a provider serves many threads at once.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return BCRYPT_ALG_HANDLE{};
    return opened;
  }();
  return provider;
}

class Digest {
 public:
  Digest() {
    if (BCRYPT_ALG_HANDLE provider = sha256_provider())
      ok_ = BCRYPT_SUCCESS(::BCryptCreateHash(provider, &hash_, nullptr, 0, nullptr, 0, 0));
  }
  ~Digest() {
    if (hash_ != nullptr) ::BCryptDestroyHash(hash_);
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  bool add(const void* bytes, std::size_t size) {
    auto data = static_cast<const UCHAR*>(bytes);
    while (ok_ && size > 0) {
      const ULONG now = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
      ok_ = BCRYPT_SUCCESS(::BCryptHashData(hash_, const_cast<PUCHAR>(data), now, 0));
      data += now;
      size -= now;
    }
    return ok_;
  }

  SysResult<std::string> finish() {
    std::array<std::byte, DIGEST_BYTES> digest{};
    if (!ok_ || !BCRYPT_SUCCESS(::BCryptFinishHash(hash_, reinterpret_cast<PUCHAR>(digest.data()), DIGEST_BYTES, 0)))
      return std::unexpected(digest_failure());
    return hex_lower(digest);
  }

 private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  bool ok_ = false;
};

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  Digest digest;
  digest.add(bytes.data(), bytes.size());
  // Fails only when the system is out of memory; an empty text then matches no stored hash.
  return digest.finish().value_or(std::string());
}

void prepare_hashing() {
  (void)sha256_hex({});
  start_chunk_readers();
}

SysResult<std::string> sha256_file_hex(const path& file) {
  auto opened = File::open_read(file);
  if (!opened) return std::unexpected(opened.error());
  Digest digest;
  auto used = use_file_chunks(*opened,
                              [&](std::span<const std::byte> chunk) { return digest.add(chunk.data(), chunk.size()); });
  if (!used) return std::unexpected(used.error());
  if (!*used) return std::unexpected(digest_failure());
  return digest.finish();
}

}  // namespace klangbro::platform
