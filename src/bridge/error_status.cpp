#include <array>
#include <utility>

#include "bridge/reply.h"

namespace klangbro {
namespace {

constexpr std::array<std::pair<std::string_view, unsigned>, 17> STATUS_OF_CODE{{
    {"BAD_ARCHIVE", 400},
    {"NOT_AWC", 400},
    {"NOT_GAME_FOLDER", 400},
    {"UNPAIRED", 401},
    {"ORIGIN", 403},
    {"WRONG_CODE", 403},
    {"NO_ORIGINAL", 404},
    {"ARCHIVE_MISSING", 404},
    {"ORIGINAL_MISSING", 404},
    {"NO_SUCH_CONTAINER", 404},
    {"NO_GAME", 409},
    {"ARCHIVE_REPLACED", 409},
    {"TOO_LONG", 413},
    {"ORIGINAL_TAMPERED", 500},
    {"VERIFY_FAILED", 500},
    {"PARTLY_WRITTEN", 500},
    {"IO", 500},
}};

}  // namespace

unsigned http_status_for(std::string_view code) {
  for (const auto& [known, status] : STATUS_OF_CODE) {
    if (known == code) return status;
  }
  return 500;
}

}  // namespace klangbro
