#pragma once
// Whether a write changes the stream ids of a container that a boundary starts both before and after it, at a
// cost that does not grow with the tables. In a crafted archive thousands of boundaries before the old container
// (one table's reach, up to 6 MB) can each start a container of up to 100000 streams whose table reaches into
// it; reading each table twice would cost gigabytes per write.
//
// A table that starts at the same place in both versions changes exactly where an id word under the written
// bytes changes: those places are found once, in one pass over the written bytes (each version read once), and
// marked one bit per place (a sixteenth of the written bytes, with counts of the marks before every 64 places);
// each table is then two counts, so any number of tables costs a constant each. A table that moved (the flags of a
// header under the written bytes changed, which only a container nested in the old one can have, never one of an
// archive whose containers do not overlap) is compared word by word, as long as such comparing stays within one word
// per four bytes written plus COMPARE_ALLOWANCE words; beyond, its ids count as changed and the write is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/awc/awc.h"
#include "core/awc/boundary_parse.h"

namespace klangbro {

class ChangedStreamIds {
 public:
  // `as_is` and `as_written` read the archive (absolute positions, `archive_length` bytes) before and after a
  // write of the bytes [from, to); both must outlive this.
  ChangedStreamIds(const AwcByteReader& as_is, const AwcByteReader& as_written, std::uint64_t from, std::uint64_t to,
                   std::uint64_t archive_length)
      : as_is_(as_is),
        as_written_(as_written),
        from_(from),
        to_(to),
        length_(archive_length),
        compare_budget_((to - from) / 4 + COMPARE_ALLOWANCE) {}

  static constexpr std::uint64_t COMPARE_ALLOWANCE = std::uint64_t{1} << 20;

  // True when the stream ids of the two findings of one boundary differ; nothing when a read fails.
  std::optional<bool> differ(const BoundaryContainer& now, const BoundaryContainer& then);

 private:
  std::optional<bool> changed_between(std::uint64_t position, std::uint64_t end);
  std::optional<bool> compare_moved(const BoundaryContainer& now, const BoundaryContainer& then);
  bool find_changed_words();

  // The changed id words of one alignment (position modulo 4): bit i for the word at 4 * (first_word + i) plus
  // the alignment.
  struct ChangedMarks {
    std::vector<std::uint64_t> bits;
    std::vector<std::uint64_t> before;  // marks in the bit words before word j (j up to all)
    void mark(std::uint64_t bit) { bits[bit / 64] |= std::uint64_t{1} << (bit % 64); }
    std::uint64_t marks_before(std::uint64_t bit) const;
  };

  const AwcByteReader& as_is_;
  const AwcByteReader& as_written_;
  std::uint64_t from_;
  std::uint64_t to_;
  std::uint64_t length_;
  std::uint64_t compare_budget_;
  bool found_ = false;
  // By alignment (position / 2 modulo 2: tables start at even bytes).
  std::array<ChangedMarks, 2> changed_;
  std::uint64_t first_word_ = 0;  // position / 4 of the first word that may have changed
  std::uint64_t words_ = 0;       // bits of each alignment
};

}  // namespace klangbro
