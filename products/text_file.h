// A text product's output: standard output ("-"), a stream, or a file written through a
// ProductFile (a temporary renamed over the target once complete); a failed write is
// remembered, and close() reports it, leaving the target as it was.
#pragma once

#include <string>

#include "products/product_file.h"

namespace tavik::products {

class TextFile {
 public:
  explicit TextFile(const std::string& target, Existing existing = Existing::replace);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool ok() const { return file_.ok() && error_ == 0; }
  // Writes text (and clears it) once it has grown past the buffer size, or always with force.
  void write(std::string& text, bool force = false);
  // Puts the product under the target's name; on any failure reports it, leaves the target as
  // it was and returns false. A TextFile destroyed without close() leaves the target as it was.
  bool close();

 private:
  ProductFile file_;
  int error_ = 0;
  bool closed_ = false;
  bool result_ = false;
};

}  // namespace tavik::products
