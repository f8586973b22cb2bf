#include "bridge/reply.h"

namespace klangbro {

unsigned http_status_for(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadArchive:
    case ErrorCode::NotAwc:
    case ErrorCode::NotGameFolder: return 400;
    case ErrorCode::Unpaired: return 401;
    case ErrorCode::Origin:
    case ErrorCode::WrongCode: return 403;
    case ErrorCode::NoOriginal:
    case ErrorCode::ArchiveMissing:
    case ErrorCode::OriginalMissing:
    case ErrorCode::NoSuchContainer:
    case ErrorCode::NoSuchSound: return 404;
    case ErrorCode::NoGame:
    case ErrorCode::ArchiveReplaced: return 409;
    case ErrorCode::TooLong: return 413;
    case ErrorCode::PairingBusy: return 429;
    case ErrorCode::OriginalTampered:
    case ErrorCode::VerifyFailed:
    case ErrorCode::PartlyWritten:
    case ErrorCode::Io: return 500;
  }
  return 500;
}

}  // namespace klangbro
