// UTF-8 text converted to EUC-JP by the C library's converter: the expected bytes of the
// Japanese message texts come from a converter independent of the program's own tables.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace tavik_test {

inline std::string to_euc_jp(const std::string& utf8) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no EUC-JP converter");
  std::string in = utf8;
  std::string out(in.size() * 2 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || src_left != 0) {
    throw std::runtime_error("text not convertible to EUC-JP");
  }
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace tavik_test
