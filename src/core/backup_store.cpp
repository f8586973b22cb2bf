/*
 * Takes over the folder's path; the archive cache starts out default-constructed.
 */
#include "core/backup_store.h"

namespace klangbro {

BackupStore::BackupStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

}  // namespace klangbro
