// The rotated E-grid transform: geographic latitude and longitude, in radians, of every
// mass point of the grid.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tavik::geometry {

// Fills GLAT and GLON (IM x JM each, point (I, J) at (J - 1) * IM + (I - 1)).
// Writes nothing when IM < 1 or JM < 1.
void geographic(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                float TLM0D, float TPH0D);

// The rows J_first .. J_first + rows - 1 (cut at JM) of the same fields, bit for bit the values
// geographic gives them: GLAT and GLON hold IM values per row, row J_first first. The running
// sum of the rotated latitude runs through the rows before, so no row differs.
void geographic_rows(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                     float TLM0D, float TPH0D, int32_t J_first, int32_t rows);

// The same transform for any part of any row on its own, so that rows can be computed apart
// (by several threads) with results identical to geographic's: the grid's constants and, for
// every column and both row parities, cos(TLM) and its sign factor, prepared once from the same
// running sums (16 bytes per column). TPH stays a running sum over the rows: the caller carries
// it from first_TPH() with next_TPH().
class RowTransform {
 public:
  // False when IM < 1, JM < 1 or the tables cannot be obtained (also when the program's new
  // handler would end the run instead: the tables are not taken through new).
  bool prepare(int32_t IM, int32_t JM, float DLMD, float DPHD, float TLM0D, float TPH0D);
  float first_TPH() const { return first_TPH_; }  // TPH of row 1
  float next_TPH(float TPH) const { return TPH + DPH_; }
  // Points i0 .. i0 + n - 1 (columns from 0) of row J (from 1), whose TPH is given, in
  // radians into lat[0 .. n) and lon[0 .. n).
  void row_segment(int32_t J, float TPH, int64_t i0, int64_t n, float* lat, float* lon) const;

 private:
  struct Free {
    void operator()(float* tables) const { std::free(tables); }
  };
  std::unique_ptr<float[], Free> tables_;  // per parity: cos(TLM) of every column, then its factor
  int64_t im_ = 0;
  float DPH_ = 0.0f;
  float first_TPH_ = 0.0f;
  float STPH0_ = 0.0f;
  float CTPH0_ = 0.0f;
  float TTPH0_ = 0.0f;
  float TLM0_ = 0.0f;
};

}  // namespace tavik::geometry
