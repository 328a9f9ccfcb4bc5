// The message tables of the failure reports and the text of an error code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/report.h"

namespace tavik::textio {
namespace {

// Turns a numeric failure code into the text a report prints. The code's range decides the source:
// host error numbers below kFirstCode go to strerror, codes up to kLastCode are looked up in the
// tables here, and larger ones get a message formatted into a static buffer. Within the table
// range the LANG setting is read on each call, and a Japanese text is preferred where a row has
// one, with errtxt as the fallback. The caller receives a pointer it must not free.
constexpr int32_t kFirstCode = 200;

// errtxt: one text per code from 200 to 256, at index code - 200.
constexpr const char* errtxt[] = {
    "xxx",                                                      // 200
    "illegal value for specifier",                              // 201
    "conflicting specifiers",                                   // 202
    "record length must be specified",                          // 203
    "illegal use of a read-only file",                          // 204
    "'SCRATCH' and 'SAVE'/'KEEP' both specified",               // 205
    "attempt to open a named file as 'SCRATCH'",                // 206
    "file is already connected to another unit",                // 207
    "'NEW' specified for file which already exists",            // 208
    "'OLD' specified for file which does not exist",            // 209
    "dynamic memory allocation failed",                         // 210
    "invalid file name",                                        // 211
    "invalid unit number",                                      // 212
    "yyy",                                                      // 213
    "READ not allowed for write-only file",                     // 214
    "formatted/unformatted file conflict",                      // 215
    "www",                                                      // 216
    "attempt to read past end of file",                         // 217
    "attempt to read (nonadvancing) past end of record",        // 218
    "attempt to read/write past end of record",                 // 219
    "write after last internal record",                         // 220
    "syntax error in format string",                            // 221
    "unbalanced parentheses in format string",                  // 222
    "illegal P, T or B edit descriptor - value missing",        // 223
    "illegal Hollerith or character string in format",          // 224
    "lexical error-- unknown token type",                       // 225
    "unrecognized edit descriptor letter in format",            // 226
    "ccc",                                                      // 227
    "end of file reached without finding group",                // 228
    "end of file reached while processing group",               // 229
    "scale factor not in range -128 to 127",                    // 230
    "error on data conversion",                                 // 231
    "fff",                                                      // 232
    "too many constants to initialize group item",              // 233
    "invalid edit descriptor",                                  // 234
    "edit descriptor does not match item type",                 // 235
    "formatted record longer than 2000 characters",             // 236
    "quad precision type unsupported",                          // 237
    "tab value out of range",                                   // 238
    "entity name is not member of group",                       // 239
    "no initial left parenthesis in format string",             // 240
    "unexpected end of format string",                          // 241
    "illegal operation on direct access file",                  // 242
    "format parentheses nesting depth too great",               // 243
    "syntax error - entity name expected",                      // 244
    "syntax error within group definition",                     // 245
    "infinite format scan for edit descriptor",                 // 246
    "ggg",                                                      // 247
    "illegal subscript or substring specification",             // 248
    "error in format - illegal E, F, G or D descriptor",        // 249
    "error in format - number missing after '.', '-', or '+'",  // 250
    "illegal character in format string",                       // 251
    "operation attempted after end of file",                    // 252
    "attempt to read non-existent record (direct access)",      // 253
    "illegal repeat count in format",                           // 254
    "illegal asynchronous I/O operation",                       // 255
    "POS can only be specified for a 'STREAM' file",            // 256
};
// Derived from the number of texts, so the upper bound follows the table: 57 entries give 200 + 57
// - 1 = 256.
constexpr int32_t kLastCode = kFirstCode + static_cast<int32_t>(sizeof errtxt / sizeof *errtxt) - 1;
// Stops the build when the table gains or loses an entry, since one lost in the middle would shift
// every later text to the wrong code. A forgotten comma is caught too: the two neighbouring
// literals would merge, leaving 56 entries and a last code of 255.
static_assert(kLastCode == 256);

// kanjitxt: the Japanese texts in EUC-JP of the codes the system's statements can meet. Every
// other code from 200 to 254, and 255 and 256 beyond the table, keeps its errtxt text.
struct KanjiRow {
  // Matched by equality, not used as an index, so rows may leave gaps and need no particular
  // order; of two rows with the same code, the first would win.
  int32_t code;
  // Written as octal escapes so that the bytes do not depend on the encoding of this source;
  // error_text hands them out unconverted.
  const char* text;
};
// clang-format off
constexpr KanjiRow kanjitxt[] = {
    // 存在していないファイルに対して'OLD'を指定しています
    {209, "\302\270\272\337\244\267\244\306\244\244\244\312\244\244\245\325\245\241\245\244\245\353\244\313\302\320\244\267\244\306'OLD'\244\362\273\330\304\352\244\267\244\306\244\244\244\336\244\271"},
    // 動的メモリ割付けに失敗しました
    {210, "\306\260\305\252\245\341\245\342\245\352\263\344\311\325\244\261\244\313\274\272\307\324\244\267\244\336\244\267\244\277"},
    // 字句誤り：認識できない字句です
    {225, "\273\372\266\347\270\355\244\352\241\247\307\247\274\261\244\307\244\255\244\312\244\244\273\372\266\347\244\307\244\271"},
    // 群の発見前にファイルの終わりを検出しました
    {228, "\267\262\244\316\310\257\270\253\301\260\244\313\245\325\245\241\245\244\245\353\244\316\275\252\244\357\244\352\244\362\270\241\275\320\244\267\244\336\244\267\244\277"},
    // 群の処理中にファイルの終わりを検出しました
    {229, "\267\262\244\316\275\350\315\375\303\346\244\313\245\325\245\241\245\244\245\353\244\316\275\252\244\357\244\352\244\362\270\241\275\320\244\267\244\336\244\267\244\277"},
    // データ変換誤り
    {231, "\245\307\241\274\245\277\312\321\264\271\270\355\244\352"},
    // 群項目の初期値が多すぎます
    {233, "\267\262\271\340\314\334\244\316\275\351\264\374\303\315\244\254\302\277\244\271\244\256\244\336\244\271"},
    // 英字名が群のメンバーではありません
    {239, "\261\321\273\372\314\276\244\254\267\262\244\316\245\341\245\363\245\320\241\274\244\307\244\317\244\242\244\352\244\336\244\273\244\363"},
    // 構文誤り：　英字名の指定がありません
    {244, "\271\275\312\270\270\355\244\352\241\247\241\241\261\321\273\372\314\276\244\316\273\330\304\352\244\254\244\242\244\352\244\336\244\273\244\363"},
    // 群定義に構文誤りがあります
    {245, "\267\262\304\352\265\301\244\313\271\275\312\270\270\355\244\352\244\254\244\242\244\352\244\336\244\271"},
};
// clang-format on

bool japanese_texts() {
  // The result belongs to the environment and is null when LANG is unset, hence the null test
  // before strcmp.
  const char* lang = std::getenv("LANG");
  // The whole value must match, letter case included: "japan" selects the Japanese texts, "Japan"
  // or "ja_JP" does not.
  return lang != nullptr && std::strcmp(lang, "japan") == 0;
}

// Static, because error_text returns its address. The longest message fits: 45 fixed characters,
// at most 10 digits (only codes above 256 get here) and the terminator make 56 of the 64 bytes.
char out_of_range_text[64];

}  // namespace

// The range tests must come before the table access, as they are what keeps its index within
// bounds.
const char* error_text(int32_t code) {
  // Answered before the host is asked, as strerror would give 0 a text of its own.
  if (code == 0) return " ";
  // Negative codes take this path as well. The text is the host library's, and a later strerror
  // call may overwrite it.
  if (code < kFirstCode) return std::strerror(code);
  // Code 257 is the first caught here; it would give index 57, one past the last entry.
  if (code > kLastCode) {
    std::snprintf(out_of_range_text, sizeof out_of_range_text,
                  "get_iostat_msg: iostat value %d is out of range", code);
    return out_of_range_text;
  }
  // Asked only for table codes, so this switch does not touch host texts or the out-of-range
  // message.
  if (japanese_texts()) {
    for (const KanjiRow& row : kanjitxt) {
      // A code without a row leaves the loop and gets its English text: under "japan", 209 returns
      // here while 201 falls through.
      if (row.code == code) return row.text;
    }
  }
  // Codes 200 to 256 map to indexes 0 to 56; 231, for instance, reads entry 31, "error on data
  // conversion".
  return errtxt[code - kFirstCode];
}

}  // namespace tavik::textio
