// The setting object's text values.  The texts live in fixed buffers that
// the string class owns; the base only points to them.
#include <cstring>

#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// Keeps the five texts of a string setting (current, default, restore, previous, profile) and
// moves values between them. Setup binds caller-supplied buffers, after which each reader and
// checked store first confirms that the datum holds the string type. A normal store runs from
// SetCurrentString through CheckText to ForceCurrentString, which marks the change, shifts current
// into previous, runs the set callback and then updates the related sides and images.
// CopyCurrentString and FixDefaultResetString enter at the shift and so raise no change marks
// here.
EOSSTS CDbDatum::InitDatumString(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                                 unsigned long a_u64Max, char* a_szCurrent, char* a_szDefault, char* a_szRestore,
                                 char* a_szPrevious, char* a_szProfile) {
  const char* refusal = nullptr;
  // The null tests must come before the length tests, which read the texts. Current, default and
  // profile must already hold terminated text shorter than the maximum: with a maximum of 8, seven
  // characters pass and eight are refused.
  if (a_u64Max == 0)
    refusal = "a_sizetMaxString too small...%d";
  else if (!a_szCurrent)
    refusal = "a_szCurrent is NULL...%d";
  else if (!a_szDefault)
    refusal = "a_szDefault is NULL...%d";
  else if (!a_szRestore)
    refusal = "a_szRestore is NULL...%d";
  else if (!a_szPrevious)
    refusal = "a_szPrevious is NULL...%d";
  else if (!a_szProfile)
    refusal = "a_szProfile is NULL...%d";
  else if (COsString::SUtf8Len(a_szCurrent) >= a_u64Max || COsString::SUtf8Len(a_szDefault) >= a_u64Max ||
           COsString::SUtf8Len(a_szProfile) >= a_u64Max)
    refusal = "a_lMaxString too small...%d";
  // Nothing has been stored yet, so a refused call leaves the datum as it was.
  if (refusal) {
    OSLOG(OS_LOG_ERROR, refusal, a_edbid);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  SetIdentity(a_edbid, a_edbbin, DB_DATATYPE_STRING, a_edbaccess, a_edbdevicedata);
  m_string.u64Max = a_u64Max;
  // Only the addresses are kept. The buffers must outlive their use through this datum, and each
  // needs DB_STRING_BUFFER_SIZE bytes, because CopyText bounds its writes by that constant and not
  // by u64Max.
  m_string.szCurrent = a_szCurrent;
  m_string.szDefault = a_szDefault;
  m_string.szRestore = a_szRestore;
  m_string.szPrevious = a_szPrevious;
  m_string.szProfile = a_szProfile;
  return OS_STS_SUCCESS;
}

void CDbDatum::CopyText(char* a_szBuffer, const char* a_szText) {
  // A buffer copied onto itself is left alone, as is a missing buffer or text.
  if (!a_szBuffer || !a_szText || a_szBuffer == a_szText) return;
  COsString::SStrCpy(a_szBuffer, DB_STRING_BUFFER_SIZE, a_szText);
}

long CDbDatum::ValueForCompare() const {
  return m_iDataType == DB_DATATYPE_STRING ? (long)m_string.szCurrent : (long)m_long.iCurrent;
}

// The maximum counts characters, the buffers hold bytes: a text within the
// maximum whose bytes do not fit would otherwise be dropped by the bounded
// copy while the store reported success.
EOSSTS CDbDatum::CheckText(const char* a_szText) {
  if (COsString::SUtf8Len(a_szText) > m_string.u64Max) {
    OSLOG(OS_LOG_ERROR, "a_szCurrent is too large...%d <%s>", m_edbid, a_szText);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  if (strlen(a_szText) >= DB_STRING_BUFFER_SIZE) {
    OSLOG(OS_LOG_ERROR, "a_szCurrent does not fit its buffer...%d <%s>", m_edbid, a_szText);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  return OS_STS_SUCCESS;
}

const char* CDbDatum::GetCurrentString() {
  if (!IsString(__FILE__, __LINE__)) return nullptr;
  // The get callback runs before the buffer is read, so a text it stores is the one returned.
  // While DB_STATE_FIXCURRENTALL is set the callback is skipped and the stored text is returned as
  // it stands.
  if (!TestDbState(DB_STATE_FIXCURRENTALL)) RunCallback(DB_CALLBACK_GETSTRING);
  return m_string.szCurrent;
}

const char* CDbDatum::GetCurrentStringNoCallback() { return IsString(__FILE__, __LINE__) ? m_string.szCurrent : nullptr; }

const char* CDbDatum::GetDefaultString() { return IsString(__FILE__, __LINE__) ? m_string.szDefault : nullptr; }

const char* CDbDatum::GetPreviousString() { return IsString(__FILE__, __LINE__) ? m_string.szPrevious : nullptr; }

const char* CDbDatum::GetProfilesString() { return IsString(__FILE__, __LINE__) ? m_string.szProfile : nullptr; }

EOSSTS CDbDatum::SetDefaultString(const char* a_szDefault) {
  if (!IsString(__FILE__, __LINE__)) return (EOSSTS)DB_STS_BADARGUMENT;
  if (!a_szDefault) {
    OSLOG(OS_LOG_ERROR, "a_szDefault is NULL...%d", m_edbid);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  if (strlen(a_szDefault) > m_string.u64Max || strlen(a_szDefault) >= DB_STRING_BUFFER_SIZE) {
    OSLOG(OS_LOG_ERROR, "a_szDefault is too large...%d <%s>", m_edbid, a_szDefault);
    return (EOSSTS)DB_STS_BADVALUE;
  }
  CopyText(m_string.szDefault, a_szDefault);
  return OS_STS_SUCCESS;
}

EOSSTS CDbDatum::SetCurrentString(const char* a_szCurrent) {
  if (!IsString(__FILE__, __LINE__)) return (EOSSTS)DB_STS_BADARGUMENT;
  // In these two states even an equal text goes the whole way, with marks, shift and callback.
  // Otherwise an equal text ends below as a success without touching the previous text.
  if (TestDbState(DB_STATE_HOSTCOMMAND) || TestDbState(DB_STATE_GUIDISPATCHER)) return ForceCurrentString(a_szCurrent);
  if (!a_szCurrent) {
    OSLOG(OS_LOG_ERROR, "a_szCurrent is NULL...%d", m_edbid);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  EOSSTS sts = CheckText(a_szCurrent);
  if (sts != OS_STS_SUCCESS) return sts;
  if (m_string.szCurrent && strcmp(a_szCurrent, m_string.szCurrent) == 0) return OS_STS_SUCCESS;
  return ForceCurrentString(a_szCurrent);
}

EOSSTS CDbDatum::ForceCurrentString(const char* a_szCurrent) {
  if (!IsString(__FILE__, __LINE__)) return (EOSSTS)DB_STS_BADARGUMENT;
  if (!a_szCurrent) {
    OSLOG(OS_LOG_ERROR, "a_szCurrent is NULL...%d", m_edbid);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  EOSSTS sts = CheckText(a_szCurrent);
  if (sts != OS_STS_SUCCESS) return sts;
  Notify(DB_NOTIFY_VALUE, true);
  // The comparison with the profile has to come before ShiftText: a_szCurrent may point at the
  // previous buffer, which the shift overwrites. Storing the profile's own text again passes false
  // for the profile mark.
  if (IsProfileRelevant() && m_string.szProfile)
    Notify(DB_NOTIFY_PROFILES, strcmp(a_szCurrent, m_string.szProfile) != 0);
  ShiftText(a_szCurrent);
  // The callback runs once the current buffer holds the new text and the previous buffer the old
  // one.
  RunCallback(DB_CALLBACK_SETSTRING);
  UpdateSidesAndImages((long)m_string.szCurrent);
  return OS_STS_SUCCESS;
}

// The new text may be one of this datum's own buffers (the previous text
// put back, say): it is taken aside before the previous text is overwritten.
void CDbDatum::ShiftText(const char* a_szCurrent) {
  char text[DB_STRING_BUFFER_SIZE];
  text[0] = 0;
  COsString::SStrCpy(text, sizeof text, a_szCurrent);
  // A copy that differs from its source did not fit, so both buffers stay untouched. Otherwise,
  // with current "A" and previous "B", putting back the previous text saves "B" in text, sets
  // previous to "A" and current to "B"; without the copy both would end as "A".
  if (strcmp(text, a_szCurrent) != 0) return;
  CopyText(m_string.szPrevious, m_string.szCurrent);
  CopyText(m_string.szCurrent, text);
}

void CDbDatum::CopyCurrentString(const char* a_szCurrent) {
  if (a_szCurrent) ShiftText(a_szCurrent);
}

void CDbDatum::FixDefaultResetString(const char* a_szCurrent) {
  CopyCurrentString(a_szCurrent);
  // The callback runs even when the text was null or did not fit, and then finds the old current
  // text.
  RunCallback(DB_CALLBACK_SETSTRING);
}

EOSSTS CDbDatum::UpdateProfilesString() {
  CopyText(m_string.szProfile, m_string.szCurrent);
  return OS_STS_SUCCESS;
}
