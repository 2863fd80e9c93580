/*
 * Implements a string datum with five text buffers of its own; InitString hands them to the base
 * class and then fills four of them. Texts travel through the datum interface as long values that
 * hold a char pointer, so Compare, MakeXml and Copy cast them back, and a long has to be as wide
 * as a pointer. Validate only judges a text and stores nothing, while Reset puts the default back
 * and notifies.
 */
#include "db/db_cdbstring.h"

#include <cstring>

#include "db/db_cdbmakexml.h"
#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

CDbString::CDbString() : CDbDatum() {
  InitString(DB_ID_UNDEFINED, DB_BIN_SEARCH, DB_ACCESS_UNDEFINED, 0, DB_STRING_BUFFER_SIZE, "", "", "", "");
}

CDbString::CDbString(EDBID a_edbid, EDBBIN a_edbbin) : CDbString() { InitCDbDatum(a_edbid, a_edbbin, this); }

CDbString::~CDbString() {}

// True means different: two nulls compare as equal, and a null against a text as different.
bool CDbString::Compare(long a_lA, long a_lB) {
  const char* a = (const char*)a_lA;
  const char* b = (const char*)a_lB;
  if (!a || !b) return a != b;
  return strcmp(a, b) != 0;
}

EOSSTS CDbString::InitString(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                             unsigned long a_u64Max, const char* a_szCurrent, const char* a_szDefault,
                             const char* a_szPrevious, const char* a_szProfile) {
  // The base class receives these buffers in the call below, so they are emptied first; the
  // restore text is given nothing further here.
  m_szCurrent[0] = m_szDefault[0] = m_szRestore[0] = m_szPrevious[0] = m_szProfile[0] = 0;
  if (a_u64Max > DB_STRING_BUFFER_SIZE) {
    OSLOG(OS_LOG_ERROR, "String request is too large (id=%d)...%lu > %lu", a_edbid, a_u64Max, DB_STRING_BUFFER_SIZE);
    a_u64Max = DB_STRING_BUFFER_SIZE;
  }
  m_iContainerType = DB_CONTAINERTYPE_STRING;
  if (InitDatumString(a_edbid, a_edbbin, a_edbaccess, a_edbdevicedata, a_u64Max, m_szCurrent, m_szDefault,
                      m_szRestore, m_szPrevious, m_szProfile) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "InitDatumString failed...");
  CopyText(m_szCurrent, a_szCurrent);
  CopyText(m_szDefault, a_szDefault);
  CopyText(m_szPrevious, a_szPrevious);
  CopyText(m_szProfile, a_szProfile);
  return OS_STS_SUCCESS;
}

void CDbString::Reset() {
  CopyText(m_szCurrent, m_szDefault);
  Notify(DB_NOTIFY_VALUE, true);
}

EOSSTS CDbString::Validate(int, const char* a_szValue) {
  if (!IsModifiable()) return (EOSSTS)DB_STS_NOTAVAILABLE;
  // The maximum counts UTF-8 characters, while the check below counts bytes and leaves one for the
  // final zero: a two-byte character counts once here and twice there.
  if (!a_szValue || COsString::SUtf8Len(a_szValue) > m_string.u64Max) return (EOSSTS)DB_STS_BADVALUE;
  // A text within the maximum whose bytes do not fit the buffer could not
  // be stored.
  if (strlen(a_szValue) >= DB_STRING_BUFFER_SIZE) return (EOSSTS)DB_STS_BADVALUE;
  return OS_STS_SUCCESS;
}

EOSSTS CDbString::FixAccess() { return OS_STS_SUCCESS; }

EOSSTS CDbString::FixCurrent() { return OS_STS_SUCCESS; }

EOSSTS CDbString::FixDefault() {
  CDbDatum::FixDefault();
  return OS_STS_SUCCESS;
}

// The text goes into CDATA with any "]]>" split, so that no text can end
// the section early or inject markup into the device configuration.
void CDbString::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* lexicon = XmlLexicon();
  const char* text = (const char*)a_lValue;
  if (!lexicon || !text || !ShouldEmit(GetDeviceData(), a_edbdevicedata)) return;
  CDbMakeXml* holder = GetDbMakeXml();
  if (holder && holder->GetXmlTask()) holder->GetXmlTask()->AddArgumentSafe(lexicon, text);
}

void CDbString::Copy(long a_lValue) { CopyCurrentString((const char*)a_lValue); }

// Unlike Reset, this puts the default back without a notification.
void CDbString::FixDefaultReset() { CopyText(m_szCurrent, m_szDefault); }
