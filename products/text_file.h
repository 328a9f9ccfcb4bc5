// A text product's output: standard output ("-") or a file created or cut to length 0; a failed
// write is remembered, and close() reports it and removes the partial file.
#pragma once

#include <cstdio>
#include <string>

namespace tavik::products {

// What becomes of a file already at the target: replaced, or kept, the product then refused
// (the file is made only where none is: created exclusively, so that no other writer's file
// between a test and the creation is lost).
enum class Existing { replace, keep };

class TextFile {
 public:
  explicit TextFile(const std::string& target, Existing existing = Existing::replace);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool ok() const { return ok_; }
  // Writes text (and clears it) once it has grown past the buffer size, or always with force.
  void write(std::string& text, bool force = false);
  // Flushes and closes; on any failure reports it, removes the partial file, returns false.
  bool close();

 private:
  std::string target_;
  std::FILE* f_ = nullptr;
  bool ok_ = true;
  int error_ = 0;
  bool closed_ = false;
};

}  // namespace tavik::products
