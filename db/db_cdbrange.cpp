/*
 * Keeps an integer setting within a minimum, a maximum and a step, held twice: once for the
 * current state and once for the default. The two values themselves live in the CDbDatum base, the
 * limits here. SetDefault lays down the outer limits and SetCurrent accepts only limits inside
 * them, so the default has to be set first on a fresh object, whose limits are all zero. Validate
 * tests a candidate against the current limits and changes nothing.
 */
#include "db/db_cdbrange.h"

#include <cstdio>

#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"

CDbRange::CDbRange() : CDbDatum(), m_current(), m_default() {
  InitRangeLong(DB_ID_UNDEFINED, DB_BIN_SEARCH, DB_ACCESS_UNDEFINED, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The delegated constructor runs first, so the limits and the container type are in place before
// the base is given this object.
CDbRange::CDbRange(EDBID a_edbid, EDBBIN a_edbbin) : CDbRange() { InitCDbDatum(a_edbid, a_edbbin, this); }

CDbRange::~CDbRange() {}

// True means the values differ. Only the low 32 bits count: where long has 64 bits, 4294967297 and
// 1 compare as equal.
bool CDbRange::Compare(long a_lA, long a_lB) { return (int)a_lA != (int)a_lB; }

// The limits are stored as given, without CheckRange or MakeRange. A step of 0 between different
// ends therefore stays 0, and Validate then accepts the two ends alone.
void CDbRange::InitRangeLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                             int a_iCurrent, int a_iMin, int a_iMax, int a_iStep, int a_iDefault, int a_iDefaultMin,
                             int a_iDefaultMax, int a_iDefaultStep) {
  m_iContainerType = DB_CONTAINERTYPE_RANGE;
  InitDatumLong(a_edbid, a_edbbin, a_edbaccess, a_edbdevicedata, a_iCurrent, a_iDefault);
  m_current = Range{a_iMin, a_iMax, a_iStep};
  m_default = Range{a_iDefaultMin, a_iDefaultMax, a_iDefaultStep};
}

int CDbRange::GetMin() { return m_current.iMin; }
int CDbRange::GetMax() { return m_current.iMax; }
int CDbRange::GetStep() { return m_current.iStep; }
int CDbRange::GetDefaultMin() { return m_default.iMin; }
int CDbRange::GetDefaultMax() { return m_default.iMax; }
int CDbRange::GetDefaultStep() { return m_default.iStep; }

void CDbRange::Reset() {
  SetCurrentLong(GetDefaultLong());
  m_current = m_default;
  // Told last, so that a listener finds the value and the limits both restored.
  Notify(DB_NOTIFY_CONSTRAINT, true);
}

// A field added to Range must be appended here too, or a change in it will not show in the state.
void CDbRange::AppendState(std::string* a_pstate) {
  CDbDatum::AppendState(a_pstate);
  for (const Range* range : {&m_current, &m_default}) {
    AppendBytes(a_pstate, range->iMin);
    AppendBytes(a_pstate, range->iMax);
    AppendBytes(a_pstate, range->iStep);
  }
}

// Computed in 64 bits: a range spanning most of the 32-bit values must not
// wrap into a small or negative width.
const char* CDbRange::CheckRange(int a_iMin, int a_iMax, int a_iStep) {
  if (a_iMin > a_iMax) return "min is greater than max...";
  if (a_iMin != a_iMax && (long long)a_iMax - (long long)a_iMin < (long long)a_iStep) return "step size is too large...";
  return nullptr;
}

// A single-value range always gets step 0, and a wider one asked for with 0 gets 1: 5 to 5 step 3
// is stored with 0, 1 to 10 step 0 with 1.
CDbRange::Range CDbRange::MakeRange(int a_iMin, int a_iMax, int a_iStep) {
  return Range{a_iMin, a_iMax, a_iMin == a_iMax ? 0 : (a_iStep == 0 ? 1 : a_iStep)};
}

EOSSTS CDbRange::SetCurrent(int a_iValue, int a_iMin, int a_iMax, int a_iStep) {
  const char* refusal = nullptr;
  if (a_iMin > a_iMax)
    refusal = "min is greater than max...";
  else if (a_iMin < m_default.iMin)
    refusal = "min is less than default minimum...";
  else if (a_iMax > m_default.iMax)
    refusal = "max is greater than default maximum...";
  else if ((refusal = CheckRange(a_iMin, a_iMax, a_iStep)) != nullptr)
    ;
  else if (a_iValue < a_iMin)
    refusal = "current is less than minimum...";
  else if (a_iValue > a_iMax)
    refusal = "current is greater than maximum...";
  if (refusal) {
    OSLOG(OS_LOG_ERROR, "%s", refusal);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  // Every test is passed before anything is stored, so a refusal leaves value and limits as they
  // were. The value is held to the bounds but not to the step.
  SetCurrentLong(a_iValue);
  m_current = MakeRange(a_iMin, a_iMax, a_iStep);
  Notify(DB_NOTIFY_CONSTRAINT, true);
  return OS_STS_SUCCESS;
}

EOSSTS CDbRange::SetDefault(int a_iValue, int a_iMin, int a_iMax, int a_iStep) {
  const char* refusal = CheckRange(a_iMin, a_iMax, a_iStep);
  if (!refusal && a_iValue < a_iMin) refusal = "default is less than minimum...";
  if (!refusal && a_iValue > a_iMax) refusal = "current is greater than maximum...";
  if (refusal) {
    OSLOG(OS_LOG_ERROR, "%s", refusal);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  // The current value and limits stay as they are until Reset or FixDefaultReset takes over the
  // new default.
  SetDefaultLong(a_iValue);
  m_default = MakeRange(a_iMin, a_iMax, a_iStep);
  return OS_STS_SUCCESS;
}

EOSSTS CDbRange::Validate(int, int a_iValue) {
  if (!IsModifiable()) return (EOSSTS)DB_STS_NOTAVAILABLE;
  // Both ends are valid even off the step: for 0 to 100 step 30, 100 passes here, 90 passes the
  // remainder test below, and 50 leaves 20 and is refused.
  if (a_iValue == m_current.iMin || a_iValue == m_current.iMax) return OS_STS_SUCCESS;
  // The zero step is turned away before the division below.
  if (m_current.iStep == 0 || a_iValue < m_current.iMin || a_iValue > m_current.iMax) return (EOSSTS)DB_STS_BADVALUE;
  if (((long long)a_iValue - (long long)m_current.iMin) % m_current.iStep != 0) return (EOSSTS)DB_STS_BADVALUE;
  return OS_STS_SUCCESS;
}

EOSSTS CDbRange::FixAccess() { return OS_STS_SUCCESS; }

EOSSTS CDbRange::FixCurrent() { return OS_STS_SUCCESS; }

EOSSTS CDbRange::FixDefault() {
  CDbDatum::FixDefault();
  return OS_STS_SUCCESS;
}

void CDbRange::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* lexicon = XmlLexicon();
  if (!lexicon || !ShouldEmit(GetDeviceData(), a_edbdevicedata)) return;
  // Enough for the longest value, -2147483648, which takes 12 bytes with its terminator.
  char number[16];
  snprintf(number, sizeof number, "%d", (int)a_lValue);
  AddXmlArgument(lexicon, number);
}

void CDbRange::Copy(long a_lValue) { CopyCurrentLong((int)a_lValue); }

// Restores the limits as Reset does, but sends no constraint notification itself.
void CDbRange::FixDefaultReset() {
  FixDefaultResetLong(GetDefaultLong());
  m_current = m_default;
}

bool CDbRange::MatchAcrossBins() {
  if (m_edbbin == DB_BIN_MACHINE) return true;
  CDbRange* first = nullptr;
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* datum = DbDatumFind(0, m_edbid, bin);
    if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_RANGE || datum->GetAccess() == DB_ACCESS_UNDEFINED)
      continue;
    CDbRange* range = static_cast<CDbRange*>(datum);
    // The first defined range is held to its own default, each later one to that first range's
    // current limits. If the first has 0 to 100 step 1, a later bin at 0 to 50 ends in false; with
    // no defined range the answer is true.
    const Range& reference = first ? first->m_current : range->m_default;
    if (range->m_current.iMin != reference.iMin || range->m_current.iMax != reference.iMax ||
        range->m_current.iStep != reference.iStep)
      return false;
    if (!first) first = range;
  }
  return true;
}
