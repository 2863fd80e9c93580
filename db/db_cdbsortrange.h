// A sorting rule's integer value with its bounds and step, the access the
// user interface shows it with, and a flag that says whether a command
// changed it (a changes-only reply lists only flagged values).
#ifndef DB_CDBSORTRANGE_H
#define DB_CDBSORTRANGE_H

#include "db/db_def.h"

typedef int EDBID_WINDOW;

class CDbSortRange {
 public:
  CDbSortRange();
  CDbSortRange(EDBACCESS a_eaccess, int a_iCurrent, int a_iMin, int a_iMax, int a_iStep);

  // Stores the five values as given, without a check; the flag stays.
  void InitRangeLong(EDBACCESS a_eaccess, int a_iCurrent, int a_iMin, int a_iMax, int a_iStep);

  int GetCurrent() const { return m_icurrent; }
  int GetMin() const { return m_imin; }
  int GetMax() const { return m_imax; }
  int GetStep() const { return m_istep; }
  EDBACCESS GetAccess() const { return m_eaccess; }
  bool IsModified() const { return m_blmodified; }
  void ClearModified() { m_blmodified = false; }
  // A value that depends on a changed one is shown again.
  void SetModified() { m_blmodified = true; }

  void SetMin(int a_iMin) { m_imin = a_iMin; }
  void SetMax(int a_iMax) { m_imax = a_iMax; }
  EDBACCESS SetAccess(EDBACCESS a_eaccess);

  // 0, or 13 when the value lies outside the bounds and no clamping is
  // asked; the only operation that flags the holder as modified.
  int SetCurrent(int a_iValue, bool a_blClamp);
  // Value, bounds and step together; 13 leaves everything as it was.
  int SetCurrentConstraints(int a_iCurrent, int a_iMin, int a_iMax, int a_iStep, bool a_blClamp);
  // 0 for a bound or a value on the step grid inside the bounds, else 4.
  int Validate(EDBID_WINDOW a_edbidwindow, int a_iValue) const;

  int FixAccess() { return 0; }
  int FixCurrent() { return 0; }
  int FixDefault() { return 0; }
  void Reset() {}
  void MakeXml(long, int) {}

 private:
  int m_icurrent;
  int m_imin;
  int m_imax;
  int m_istep;
  EDBACCESS m_eaccess;
  bool m_blmodified;
};

#endif
