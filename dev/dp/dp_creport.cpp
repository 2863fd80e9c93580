// The report handlers' shared forms of writing reported values.
#include "dev/dp/dp_creport.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// "true" is stored as 2 and "false" as 1, so a C bool must not be written in place of these
// values. The null word ends FindWord's loop.
const DpWordValue g_adpwordvalueTrueFalse[] = {{"true", 2}, {"false", 1}, {nullptr, 0}};

namespace {

// The result may be null, so both callers test it before they look at a member.
const DpArgument* ArgumentOf(OsXmlCallback* a_posxmlcallback) {
  return static_cast<const DpArgument*>(a_posxmlcallback->pvArg);
}

// The match is exact and case-sensitive. For a null table or an unknown word the value is left
// untouched and the result is false, which makes DpApply store nothing.
bool FindWord(const DpWordValue* a_pwords, const char* a_szWord, int* a_piValue) {
  for (const DpWordValue* row = a_pwords; row && row->szWord; row++)
    if (!strcmp(row->szWord, a_szWord)) {
      *a_piValue = row->iValue;
      return true;
    }
  return false;
}

// The cast and the 0x80 bound keep isalnum away from negative values and from bytes a locale might
// count as letters. The terminating zero is refused too, so empty content fails on its first
// character.
bool IsSerialCharacter(char a_c) {
  const unsigned char c = (unsigned char)a_c;
  return (c < 0x80 && isalnum(c)) || c == '-' || c == '_';
}

}  // namespace

// The database is used at once and must not be null. With nested objects only the one that found
// the mark clear owns it, so an inner scope's end does not clear the mark while the outer one is
// still writing.
DpDeviceUpdate::DpDeviceUpdate(CDatabase* a_pdatabase)
    : m_pdatabase(a_pdatabase), m_blOwn(!a_pdatabase->TestDbState(DB_STATE_DEVICEUPDATE)) {
  if (m_blOwn) m_pdatabase->SetDbState(DB_STATE_DEVICEUPDATE);
}

DpDeviceUpdate::~DpDeviceUpdate() {
  if (m_blOwn) m_pdatabase->ClearDbState(DB_STATE_DEVICEUPDATE);
}

CDatabase* DpDatabase(OsXmlCallback* a_posxmlcallback) {
  const DpArgument* argument = ArgumentOf(a_posxmlcallback);
  if (argument && argument->pdatabase) return argument->pdatabase;
  OSLOG(OS_LOG_PROGRAM, "<%s> needs the database as argument...", a_posxmlcallback->szName);
  return nullptr;
}

DeviceLog* DpDeviceLog(OsXmlCallback* a_posxmlcallback) {
  const DpArgument* argument = ArgumentOf(a_posxmlcallback);
  if (argument && argument->pdevicelog) return argument->pdevicelog;
  OSLOG(OS_LOG_PROGRAM, "<%s> needs a device log as argument...", a_posxmlcallback->szName);
  return nullptr;
}

const char* DpContent(OsXmlCallback* a_posxmlcallback) {
  return a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
}

EDBCONFIGTARGET DpHalfTarget(CDatabase* a_pdatabase) {
  return a_pdatabase->GetFirmware() == DB_FIRMWARE_FLATBED ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
}

// The result is success whatever happens, so a value that is not taken does not fail the handler.
// With g_adpwordvalueTrueFalse and DP_FORM_WORD, "true" stores 2, while "yes" is not in the table
// and leaves the setting as it was.
EOSSTS DpApply(OsXmlCallback* a_posxmlcallback, EDPFORM a_edpform, EDBID a_edbid, const DpWordValue* a_pwords) {
  if (a_edpform == DP_FORM_ACCEPT) return OS_STS_SUCCESS;
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  const char* content = DpContent(a_posxmlcallback);
  int value = 0;
  // Must stand before the switch, so that the mark is set during every write below and cleared on
  // return.
  DpDeviceUpdate update(database);
  switch (a_edpform) {
    case DP_FORM_FOUNDWORD:
      if (!database->Find(a_edbid)) break;
      // fall through
    case DP_FORM_WORD:
      if (FindWord(a_pwords, content, &value)) database->SetCurrentLongFromId(a_edbid, value, false);
      break;
    case DP_FORM_FOUNDNUMBER:
      if (!database->Find(a_edbid)) break;
      // fall through
    case DP_FORM_NUMBER:
      // atoi reads leading digits and gives 0 when there are none: "12abc" stores 12, and empty
      // content stores 0.
      database->SetCurrentLongFromId(a_edbid, atoi(content), false);
      break;
    case DP_FORM_TEXT:
      database->SetCurrentStringFromId(a_edbid, content);
      break;
    case DP_FORM_DEVICENUMBER:
      // Find serves as the presence test and also supplies the datum that the forced write needs.
      if (CDbDatum* datum = database->Find(a_edbid)) database->ForceCurrentLong(datum, atoi(content));
      break;
    case DP_FORM_DEVICETEXT:
      if (CDbDatum* datum = database->Find(a_edbid)) database->ForceCurrentString(datum, content);
      break;
    default:
      break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS DpConfigText(OsXmlCallback* a_posxmlcallback, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  if (CDatabase* database = DpDatabase(a_posxmlcallback))
    database->ConfigSetString(a_szKey, DpContent(a_posxmlcallback), a_etarget);
  return OS_STS_SUCCESS;
}

// The int is widened as a signed long before it becomes unsigned, so "-1" reaches the database as
// the largest unsigned long.
EOSSTS DpConfigNumber(OsXmlCallback* a_posxmlcallback, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  if (CDatabase* database = DpDatabase(a_posxmlcallback))
    database->ConfigSetNumber(a_szKey, (unsigned long)(long)atoi(DpContent(a_posxmlcallback)), a_etarget);
  return OS_STS_SUCCESS;
}

EOSSTS DpSerialNumber(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  const char* content = DpContent(a_posxmlcallback);
  // Whole, however long: a serial number cut to a buffer would name the
  // device another whose serial number begins the same; the folder check
  // refuses what is too long for a folder name.
  std::string serial = "00000000";
  // Only the first character decides between the fallback and a cut: "-A1" is kept whole, while "
  // A1" and empty content leave the zeros in place.
  if (!IsSerialCharacter(content[0])) {
    OSLOG(OS_LOG_ERROR, "We got a weird serial number from the scanner, so we're setting it to '00000000'...<%s>",
          OsFileLogName(content).c_str());
  } else {
    // Counts the leading characters that may be kept. For "AB12 34" it stops at the space with 4,
    // and "AB12" is stored.
    size_t good = 0;
    while (content[good] && IsSerialCharacter(content[good])) good++;
    if (content[good]) OSLOG(OS_LOG_ERROR, "We had to truncate the serial number...<%s>", OsFileLogName(content).c_str());
    serial.assign(content, good);
  }
  database->ConfigSetString("serialnumber", serial.c_str(), DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

// A text of another length is dropped with success, so the meter keeps its former value and the
// handler does not fail.
EOSSTS DpMeterFirstScan(OsXmlCallback* a_posxmlcallback) {
  const char* content = DpContent(a_posxmlcallback);
  if (strlen(content) != 23) {
    OSLOG(OS_LOG_ERROR, "Invalid meterfirstscan detected...<%s> (discarding it and continuing)", content);
    return OS_STS_SUCCESS;
  }
  // The forced text form reads no word table, so null is enough here.
  return DpApply(a_posxmlcallback, DP_FORM_DEVICETEXT, DB_ID_METERFIRSTSCAN, nullptr);
}
