// What the legacy values hold that the double-precision ones never do: values that are not
// numbers (NaN longitudes where the single-precision arc cosine gives up, near the poles),
// counted, and the warning that says how many.
#pragma once

#include <cstdint>

#include "products/product.h"

namespace tavik::products {

struct NotANumber {
  int64_t latitudes = 0;
  int64_t longitudes = 0;
};

// The NaN among the grid's legacy centres (those of fort.100), counted a band of rows at a
// time, on several threads.
NotANumber legacy_not_a_number(const Grid& grid);

// When any legacy centre is NaN, says how many on standard error, as a warning: the products
// still carry them, bit for bit.
void warn_of_legacy_nan(const Grid& grid);

}  // namespace tavik::products
