// Min, median and max of repeated measurements, and their text in the results.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Spread {
  double min = 0, median = 0, max = 0;
  size_t count = 0;
};

inline Spread spread_of(std::vector<double> values) {
  Spread s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.min = values.front();
  s.max = values.back();
  size_t mid = values.size() / 2;
  s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  return s;
}

// "median [min - max]", each value times scale with the given decimals.
inline std::string format_spread(const Spread& s, double scale, int decimals) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*f [%.*f - %.*f]", decimals, s.median * scale, decimals,
                s.min * scale, decimals, s.max * scale);
  return text;
}

inline std::string size_text(int64_t bytes) {
  if (bytes >= (1 << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}
