// The setting object's part of the device configuration, its base default
// fix-up from the model, and the value lists built at run time.
#include <cstdio>
#include <cstring>

#include "db/db_cdbdatum.h"
#include "db/db_cdblookupwritable.h"
#include "db/db_cdbmakexml.h"
#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {
// A value goes to a target when both have a bit of the same family: the
// firmware-and-component family 0x78 or the alternate family 0x55.
const unsigned int kEmitFirmware = 0x78;
const unsigned int kEmitAlternate = 0x55;
// The model configuration's scanner-wide target.
const int kTargetScanner = 1;

// Whether the word occurs first as the last three characters of the
// lexicon: such settings carry addresses or bit patterns, written in hex.
bool EndsWithFirst(const char* a_szLexicon, const char* a_szWord) {
  const char* at = strstr(a_szLexicon, a_szWord);
  return at && strlen(at) == strlen(a_szWord);
}

bool IsHexLexicon(const char* a_szLexicon) {
  return EndsWithFirst(a_szLexicon, "ptr") || EndsWithFirst(a_szLexicon, "hex");
}

struct CameraNeed {
  const char* szFormat;
  bool blDuplex;
};

// What the model must have for each camera bin to stay supported.
const CameraNeed kCameraNeeds[] = {
    {"bw", false},       // bitonal front
    {"bw", true},        // bitonal rear
    {"rgb_24", false},   // colour front
    {"rgb_24", true},    // colour rear
};
}  // namespace

bool CDbDatum::ShouldEmit(unsigned int a_u32DeviceData, unsigned int a_edbdevicedata) {
  return ((a_u32DeviceData & kEmitFirmware) && (a_edbdevicedata & kEmitFirmware)) ||
         ((a_u32DeviceData & kEmitAlternate) && (a_edbdevicedata & kEmitAlternate));
}

// Every text a setting writes into the device configuration goes through
// the task builder, which puts a text holding markup into CDATA with any
// "]]>" split.
void CDbDatum::AddXmlArgument(const char* a_szName, const char* a_szText) {
  CDbMakeXml* holder = GetDbMakeXml();
  if (!holder || !holder->GetXmlTask() || !a_szName || !a_szText) return;
  holder->GetXmlTask()->AddArgument(a_szName, a_szText, false);
}

// The argument name of the setting in the device configuration; without a
// dictionary record there is none.
const char* CDbDatum::XmlLexicon() const {
  if (m_pdblookup2 && m_pdblookup2->szLexicon) return m_pdblookup2->szLexicon;
  OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL...");
  return nullptr;
}

const DbLookupEnum* CDbDatum::FindEnumByValue(const DbLookup2* a_pdblookup2, int a_iValue) {
  if (!a_pdblookup2 || !a_pdblookup2->pdblookupenum) return nullptr;
  for (unsigned int i = 0; i < a_pdblookup2->u32EnumCount; i++)
    if ((int)a_pdblookup2->pdblookupenum[i].u32Value == a_iValue) return &a_pdblookup2->pdblookupenum[i];
  return nullptr;
}

const DbLookupEnum* CDbDatum::FindEnumByLexicon(const DbLookup2* a_pdblookup2, const char* a_szLexicon) {
  if (!a_pdblookup2 || !a_pdblookup2->pdblookupenum || !a_szLexicon) return nullptr;
  for (unsigned int i = 0; i < a_pdblookup2->u32EnumCount; i++) {
    const char* lexicon = a_pdblookup2->pdblookupenum[i].szLexicon;
    if (lexicon && strcmp(lexicon, a_szLexicon) == 0) return &a_pdblookup2->pdblookupenum[i];
  }
  return nullptr;
}

void CDbDatum::MakeXml(long a_lValue, unsigned int a_edbdevicedata, const char* a_szName) {
  bool emit = ShouldEmit(GetDeviceData(), a_edbdevicedata);
  if (a_szName) {
    if (emit) AddXmlArgument(a_szName, (const char*)a_lValue);
    return;
  }
  const char* lexicon = XmlLexicon();
  if (!lexicon) return;
  char number[32];
  const char* text = number;
  if (m_iDataType == DB_DATATYPE_LONG) {
    if (IsHexLexicon(lexicon)) {
      snprintf(number, sizeof number, "%x", (unsigned int)a_lValue);
    } else if (m_iContainerType == DB_CONTAINERTYPE_ENUM) {
      const DbLookupEnum* value = FindEnumByValue(m_pdblookup2, (int)a_lValue);
      if (!value) {
        OSLOG(OS_LOG_ERROR, "Can't find %d in %s", (int)a_lValue, lexicon);
        return;
      }
      text = value->szLexicon;
    } else {
      snprintf(number, sizeof number, "%d", (int)a_lValue);
    }
  } else if (m_iDataType == DB_DATATYPE_STRING) {
    if (EndsWithFirst(lexicon, "ptr"))
      snprintf(number, sizeof number, "%x", (unsigned int)a_lValue);
    else
      text = (const char*)a_lValue;
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognized datatype...%d", m_iDataType);
    return;
  }
  if (emit) AddXmlArgument(lexicon, text);
}

EOSSTS CDbDatum::FixDefault() {
  if (m_edbbin < DB_BIN_BITONAL_FRONT || m_edbbin > DB_BIN_COLOR_REAR) return OS_STS_SUCCESS;
  const DbModelQueries* model = GetModelQueries();
  if (!model || !model->pfnConfigEnumExists || !model->pfnConfigExists) return OS_STS_SUCCESS;
  const CameraNeed& need = kCameraNeeds[m_edbbin - DB_BIN_BITONAL_FRONT];
  CDatabase* database = GetDatabase();
  bool supported = model->pfnConfigEnumExists(database, "imageformat", need.szFormat, kTargetScanner) &&
                   (!need.blDuplex || model->pfnConfigExists(database, "duplex", kTargetScanner));
  if (supported) return OS_STS_SUCCESS;
  m_edbaccess = DB_ACCESS_UNDEFINED;
  CDbNotify* notify = GetDbNotify();
  if (notify) notify->Reset(DB_NOTIFY_ALL, this);
  return OS_STS_SUCCESS;
}

void CDbDatum::FreeDynamicLookup2EnumTable() {
  if (!m_pdblookup2 || !m_pdblookup2->blDynamicEnum || !g_posmem) return;
  CDbLookupWritable writable;
  DbLookupEnum* values = m_pdblookup2->pdblookupenum;
  for (unsigned int i = 0; values && i < m_pdblookup2->u32EnumCount; i++) {
    if (values[i].szLexicon) g_posmem->Free(values[i].szLexicon, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
    values[i].szLexicon = nullptr;
  }
  if (values) g_posmem->Free(values, __FILE__, __LINE__, OS_LOG_MEM);
  m_pdblookup2->pdblookupenum = nullptr;
  m_pdblookup2->blDynamicEnum = false;
}
