/*
 * Lower-cases UTF-8 one code point at a time, looking each up in the sorted table of runs and
 * passing undecodable bytes through.
 */
#include "core/base/unicode_text.h"

#include <algorithm>

#include "core/base/lower_case_table.h"
#include "platform/utf8.h"

namespace klangbro {

char32_t lower_code_point(char32_t c) {
  // Finds the first run that starts after c, so only the run before it can hold c; this needs the
  // table sorted by first.
  const auto run = std::ranges::upper_bound(LOWER_CASE_RUNS, c, {}, &LowerCaseRun::first);
  if (run == LOWER_CASE_RUNS.begin()) return c;
  const LowerCaseRun& candidate = *std::prev(run);
  // In a run from 0x100 with stride 2, 0x101 leaves remainder 1 and stays as it is.
  if (c > candidate.last || (c - candidate.first) % candidate.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + candidate.delta);
}

std::string lower_case_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = platform::decode_utf8_at(text, at);
    if (!decoded.valid) {
      // Moving on by a single byte lets decoding pick up again at the very next one.
      out.push_back(text[at++]);
      continue;
    }
    if (decoded.code_point == 0x130) {  // the one lower-case mapping to two code points: i and a dot above
      platform::append_utf8(out, U'i');
      platform::append_utf8(out, 0x307);
    } else {
      platform::append_utf8(out, lower_code_point(decoded.code_point));
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace klangbro
