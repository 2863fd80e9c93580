/*
 * Keeps an integer inside bounds, either by refusing a value outside them or by moving it to the
 * nearest bound. The setters share Bounded for this and store nothing until every check has
 * passed, so a refusal leaves the holder unchanged. InitRangeLong, SetMin and SetMax store without
 * a check, so a caller who uses them must see to the current value itself.
 */
#include "db/db_cdbsortrange.h"

#include "os/os_coslog.h"

CDbSortRange::CDbSortRange() : CDbSortRange(DB_ACCESS_UNDEFINED, 0, 0, 0, 0) {}

CDbSortRange::CDbSortRange(EDBACCESS a_eaccess, int a_iCurrent, int a_iMin, int a_iMax, int a_iStep)
    : m_icurrent(a_iCurrent), m_imin(a_iMin), m_imax(a_iMax), m_istep(a_iStep), m_eaccess(a_eaccess),
      m_blmodified(false) {}

void CDbSortRange::InitRangeLong(EDBACCESS a_eaccess, int a_iCurrent, int a_iMin, int a_iMax, int a_iStep) {
  m_eaccess = a_eaccess;
  m_icurrent = a_iCurrent;
  m_imin = a_iMin;
  m_imax = a_iMax;
  m_istep = a_iStep;
}

EDBACCESS CDbSortRange::SetAccess(EDBACCESS a_eaccess) {
  EDBACCESS previous = m_eaccess;
  m_eaccess = a_eaccess;
  return previous;
}

namespace {

// The value kept inside [min, max], or false after the refusal is logged.
bool Bounded(int* a_piValue, int a_iMin, int a_iMax, bool a_blClamp) {
  if (*a_piValue < a_iMin) {
    if (!a_blClamp) {
      OSLOG(OS_LOG_ERROR, "current is less than minimum...");
      return false;
    }
    *a_piValue = a_iMin;
  } else if (*a_piValue > a_iMax) {
    if (!a_blClamp) {
      OSLOG(OS_LOG_ERROR, "current is greater than maximum...");
      return false;
    }
    *a_piValue = a_iMax;
  }
  return true;
}

}  // namespace

int CDbSortRange::SetCurrent(int a_iValue, bool a_blClamp) {
  // Bounded works on the local copy of the value, so a clamped number is what gets stored below.
  if (!Bounded(&a_iValue, m_imin, m_imax, a_blClamp)) return 13;
  m_icurrent = a_iValue;
  m_blmodified = true;
  return 0;
}

int CDbSortRange::SetCurrentConstraints(int a_iCurrent, int a_iMin, int a_iMax, int a_iStep, bool a_blClamp) {
  if (a_iMin > a_iMax) {
    OSLOG(OS_LOG_ERROR, "min is greater than max...");
    return 13;
  }
  // Bounds 0 to 8 allow a step of 8 but not of 9. Equal bounds are exempt, as they leave nothing
  // to step over.
  if (a_iMin != a_iMax && (long)a_iMax - (long)a_iMin < (long)a_iStep) {
    OSLOG(OS_LOG_ERROR, "step size is too large...");
    return 13;
  }
  if (!Bounded(&a_iCurrent, a_iMin, a_iMax, a_blClamp)) return 13;
  m_icurrent = a_iCurrent;
  m_imin = a_iMin;
  m_imax = a_iMax;
  // A fixed value has step 0; otherwise a step of 0 becomes 1.
  m_istep = a_iMin == a_iMax ? 0 : (a_iStep == 0 ? 1 : a_iStep);
  return 0;
}

int CDbSortRange::Validate(EDBID_WINDOW, int a_iValue) const {
  // Both bounds pass even off the grid: with 0 to 8 and step 3, the values 0, 3, 6 and 8 pass and
  // 7 gives 4.
  if (a_iValue == m_imin || a_iValue == m_imax) return 0;
  // The test for step 0 also keeps the remainder below from dividing by zero.
  if (m_istep == 0 || a_iValue < m_imin || a_iValue > m_imax) return 4;
  return ((long)a_iValue - (long)m_imin) % m_istep == 0 ? 0 : 4;
}
