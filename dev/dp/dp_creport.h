// What the report handlers share: the declaration of a handler with the
// exported twin through which the XML dispatcher finds it by name, the
// argument of a parse, and the forms in which a handler writes a reported
// value into the settings database.
#ifndef DP_CREPORT_H
#define DP_CREPORT_H

#include "db/db_cdbconfig.h"
#include <cstddef>

#include "db/db_def.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

class CDatabase;
struct DeviceLog;

// Declares a handler and its exported twin CClass::CClass_Handler, whose
// mangled name the callback template resolves.
#define DP_HANDLER(Class, name)                 \
  EOSSTS name(OsXmlCallback* a_posxmlcallback); \
  static OS_EXPORT EOSSTS Class##_##name(OsXmlCallback* a_posxmlcallback)

// Defines the twin: the handler of the record's object.
#define DP_TWIN(Class, name)                                                        \
  EOSSTS Class::Class##_##name(OsXmlCallback* a_posxmlcallback) {                   \
    return static_cast<Class*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }

// A handler that accepts its element and does nothing more, with its twin.
#define DP_ACCEPT(Class, name)                                                       \
  EOSSTS Class::name(OsXmlCallback* /*a_posxmlcallback*/) { return OS_STS_SUCCESS; } \
  DP_TWIN(Class, name)

// The argument of one parse, handed to every handler: the settings database
// for most replies, the caller's log record for log and diagnostic-file
// replies, or neither.  A handler whose kind of argument is missing changes
// nothing.
struct DpArgument {
  CDatabase* pdatabase;
  DeviceLog* pdevicelog;
};

// The parse's database or log record; null (logged once per call) when the
// parse was given the other kind or none.
CDatabase* DpDatabase(OsXmlCallback* a_posxmlcallback);
DeviceLog* DpDeviceLog(OsXmlCallback* a_posxmlcallback);
// The element's content, never null.
const char* DpContent(OsXmlCallback* a_posxmlcallback);
// The element's content copied into a text field of a record, cut to the
// field's size.
template <size_t N>
void DpCopy(char (&a_szField)[N], OsXmlCallback* a_posxmlcallback) {
  COsString::SStrCpy(a_szField, N, DpContent(a_posxmlcallback));
}
// The configuration target of the current half: 3 for the flatbed, else 2.
EDBCONFIGTARGET DpHalfTarget(CDatabase* a_pdatabase);

// A reported word and the setting value it stands for; a table ends with a
// null word.
struct DpWordValue {
  const char* szWord;
  int iValue;
};
extern const DpWordValue g_adpwordvalueTrueFalse[];

// Marks, for its scope, what the device reports as a device update: the
// settings' device callbacks test the mark and send nothing, since a task
// sent from inside the parse of a reply would wait for that parse on its
// own thread.  A mark the caller set already (a callback that asked the
// device) stays set.
class DpDeviceUpdate {
 public:
  explicit DpDeviceUpdate(CDatabase* a_pdatabase);
  ~DpDeviceUpdate();
  DpDeviceUpdate(const DpDeviceUpdate&) = delete;
  DpDeviceUpdate& operator=(const DpDeviceUpdate&) = delete;

 private:
  CDatabase* m_pdatabase;
  bool m_blOwn;
};

// The forms of writing a reported value, every one that stores a setting
// as a device update.  Each changes nothing without a database; the
// database's own answers are not checked.
enum EDPFORM : int {
  DP_FORM_ACCEPT = 0,        // accepted, no effect
  DP_FORM_WORD = 1,          // a word of the table: SetCurrentLongFromId
  DP_FORM_NUMBER = 2,        // atoi: SetCurrentLongFromId
  DP_FORM_FOUNDNUMBER = 3,   // as number, only when the setting is found
  DP_FORM_FOUNDWORD = 4,     // as word, only when the setting is found
  DP_FORM_TEXT = 5,          // SetCurrentStringFromId
  DP_FORM_DEVICENUMBER = 6,  // forced
  DP_FORM_DEVICETEXT = 7,    // forced text
};
EOSSTS DpApply(OsXmlCallback* a_posxmlcallback, EDPFORM a_edpform, EDBID a_edbid, const DpWordValue* a_pwords);
// A model-configuration text or number (atoi) of the key and target.
EOSSTS DpConfigText(OsXmlCallback* a_posxmlcallback, const char* a_szKey, EDBCONFIGTARGET a_etarget);
EOSSTS DpConfigNumber(OsXmlCallback* a_posxmlcallback, const char* a_szKey, EDBCONFIGTARGET a_etarget);
// The serial-number rule: a text of letters, digits, '-' and '_' stored as
// the scanner's "serialnumber" key, cut at the first other character; one
// that begins otherwise (or is empty) is stored as "00000000".
EOSSTS DpSerialNumber(OsXmlCallback* a_posxmlcallback);
// The first-scan meter: only a text of exactly 23 characters is taken.
EOSSTS DpMeterFirstScan(OsXmlCallback* a_posxmlcallback);

#endif
