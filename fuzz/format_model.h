// The expectations of the format_compile check, formed without the writer: the text of each
// field of a record, and the walk of a compiled format over a list of items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textio/format_detail.h"

namespace tavik_fuzz::detail {

// The character item of every statement.
inline constexpr char kLabel[] = "GRID-LABEL";
inline constexpr int64_t kLabelLen = sizeof kLabel - 1;

enum class Item { chars, integer, real };

// The fields of a record written with one item for each descriptor of entries (the integers
// int_value, the reals real_value), each where and as its descriptor places it; empty when
// they are, else what is wrong.
std::string check_fields(const std::vector<tavik::textio::detail::FormatEntry>& entries,
                         const std::string& record, int32_t int_value, float real_value);

// n items of the types of the descriptors a walk with reversion meets, the last one of
// another type when wrong_last is set; characters where no descriptor is met.
std::vector<Item> walk_items(const std::vector<tavik::textio::detail::FormatEntry>& entries, int n,
                             bool wrong_last);

// What a statement with these items writes, and its failure code (0 when it completes).
struct Walk {
  int32_t code = 0;
  int64_t records = 0;
  int64_t bytes = 0;  // newlines included
};

Walk model_walk(const std::vector<tavik::textio::detail::FormatEntry>& entries,
                const std::vector<Item>& items);

}  // namespace tavik_fuzz::detail
