// The rotated E-grid transform: geographic latitude and longitude, in radians, of every
// mass point of the grid.
#pragma once

#include <cstdint>

namespace grid {

// Fills GLAT and GLON (IM x JM each, point (I, J) at (J - 1) * IM + (I - 1)).
// Writes nothing when IM < 1 or JM < 1.
void geographic(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                float TLM0D, float TPH0D);

// The rows J_first .. J_first + rows - 1 (cut at JM) of the same fields, bit for bit the values
// geographic gives them: GLAT and GLON hold IM values per row, row J_first first. The running
// sum of the rotated latitude runs through the rows before, so no row differs.
void geographic_rows(float* GLAT, float* GLON, int32_t IM, int32_t JM, float DLMD, float DPHD,
                     float TLM0D, float TPH0D, int32_t J_first, int32_t rows);

}  // namespace grid
