// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA instructions.
#include <memory>

#include <openssl/evp.h>

#include "platform/file_chunks.h"
#include "platform/files.h"
#include "platform/hex.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

std::error_code digest_failure() { return std::make_error_code(std::errc::not_enough_memory); }

std::string hex_of(const unsigned char* digest, unsigned int length) {
  return hex_lower(std::as_bytes(std::span(digest, length)));
}

SysResult<DigestContext> start_digest() {
  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(digest_failure());
  return context;
}

SysResult<std::string> finish_digest(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::unexpected(digest_failure());
  return hex_of(digest, length);
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest fails only when memory runs out; an empty text then matches no stored hash.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return hex_of(digest, length);
}

void prepare_hashing() {
  (void)sha256_hex({});
  start_chunk_readers();
}

SysResult<std::string> sha256_file_hex(const path& file) {
  auto opened = File::open_read(file);
  if (!opened) return std::unexpected(opened.error());
  auto context = start_digest();
  if (!context) return std::unexpected(context.error());
  auto used = use_file_chunks(*opened, [&](std::span<const std::byte> chunk) {
    return EVP_DigestUpdate(context->get(), chunk.data(), chunk.size()) == 1;
  });
  if (!used) return std::unexpected(used.error());
  if (!*used) return std::unexpected(digest_failure());
  return finish_digest(context->get());
}

}  // namespace klangbro::platform
