#pragma once
// The terminal's screen: a fixed 80 columns by 24 rows, whatever the font.

#include <cstdint>

constexpr int32_t kScreenCols = 80;
constexpr int32_t kScreenRows = 24;
