// A stream's whole bytes in memory: what tavik-grid reads whole (the area --design covers, the
// stations of --locate) and the finished picture before it is written to its target.
#pragma once

#include <cstdio>
#include <string>

namespace tavik::products {

// Appends the stream's bytes up to its end to text, the storage taken at once for a regular
// file; "" when every byte was read, else the C library's reason. Storage that cannot be had
// throws std::bad_alloc.
std::string read_whole(std::FILE* f, std::string& text);

}  // namespace tavik::products
