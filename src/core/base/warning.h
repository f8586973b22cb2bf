#pragma once
// What an operation that succeeded could not do besides (keep the sound, append the journal line, make the
// backup, save the pairing): the reply carries it, so that neither the site nor the window says "done" about
// something that was not done.
#include <string>
#include <string_view>
#include <vector>

namespace klangbro {

enum class WarningCode {
  SoundNotKept,       // "SOUND_NOT_KEPT"
  JournalNotWritten,  // "JOURNAL_NOT_WRITTEN"
  BackupNotMade,      // "BACKUP_NOT_MADE"
  PairingNotSaved,    // "PAIRING_NOT_SAVED"
};

constexpr std::string_view warning_word(WarningCode code) {
  switch (code) {
    case WarningCode::SoundNotKept: return "SOUND_NOT_KEPT";
    case WarningCode::JournalNotWritten: return "JOURNAL_NOT_WRITTEN";
    case WarningCode::BackupNotMade: return "BACKUP_NOT_MADE";
    case WarningCode::PairingNotSaved: break;
  }
  return "PAIRING_NOT_SAVED";
}

// The message is English, in lower case, without a full stop, as a failure's.
struct Warning {
  WarningCode code = WarningCode::SoundNotKept;
  std::string message;
  bool operator==(const Warning&) const = default;
};
using Warnings = std::vector<Warning>;

}  // namespace klangbro
