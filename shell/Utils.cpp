/*
 * Defines the header's reciprocal factors once, and the counter that turns each full window of
 * intervals into a rate.
 */
#include "shell/Utils.h"

#include "platform/System.h"

const double M2INCH = 1.0 / INCH2M;
const double M2FT = 1.0 / FT2M;
const double M2NM = 1.0 / NM2M;
const double M2SM = 1.0 / SM2M;
const double INV_SCALE_1000 = 1.0 / SCALE_1000;
const double INV_SCALE_001 = 1.0 / SCALE_001;
const double INV_SCALE_60 = 1.0 / SCALE_60;
const double FT2NM = 1.0 / NM2FT;
const double INV_SCALE_0000001 = 1.0 / SCALE_0000001;

TFpsCounter::TFpsCounter(int nItems) : m_nItems(nItems) { KX_ASSERT(m_nItems); }

void TFpsCounter::Add(double seconds) {
  m_Sum += seconds;
  if (++m_nCount >= m_nItems) {
    // The window's mean interval, inverted: 4 intervals summing 0.1 s give 1 / 0.025 = 40.
    m_Fps = 1.0 / (m_Sum / m_nItems);
    m_Sum = 0.0;
    m_nCount = 0;
  }
}
