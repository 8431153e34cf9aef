#pragma once
// Unit conversions shared by the whole program, and the tick-rate counter.
// Each factor holds the single-precision value of its literal; each
// reciprocal is computed once.

const double INCH2M = 0.0254f;
const double FT2M = 0.3048f;
const double NM2M = 1852.0f;
const double SM2M = 1609.3431f;
const double SCALE_1000 = 1000.0f;
const double SCALE_001 = 0.01f;
const double SCALE_60 = 60.0f;
const double NM2FT = 6076.1157f;
const double SCALE_0000001 = 0.000001f;

extern const double M2INCH;
extern const double M2FT;
extern const double M2NM;
extern const double M2SM;
extern const double INV_SCALE_1000;
extern const double INV_SCALE_001;
extern const double INV_SCALE_60;
extern const double FT2NM;
extern const double INV_SCALE_0000001;

// Averages the intervals handed to it over windows of m_nItems.
class TFpsCounter {
 public:
  explicit TFpsCounter(int nItems);
  void Add(double seconds);
  double GetFps() const { return m_Fps; }

 private:
  int m_nItems;
  int m_nCount = 0;
  double m_Sum = 0.0;
  double m_Fps = 0.0;
};

#include <cstdint>
// Seconds between two tick counts; right across the 32-bit wrap.
inline double ElapsedSeconds(uint32_t prev, uint32_t now) { return uint32_t(now - prev) * 0.001; }
