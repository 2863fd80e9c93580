// The override document parser: a small XML document with the root
// element "override" that names a document type and a device or custom
// document type; what it names goes into the database's override record.
#ifndef DRV_CDRVOVERRIDE_H
#define DRV_CDRVOVERRIDE_H

#include "os/os_cosxml.h"
#include "os/os_types.h"

class CDatabase;

class COverride {
 public:
  COverride();
  ~COverride();
  COverride(const COverride&) = delete;
  COverride& operator=(const COverride&) = delete;

  // Loads the grammar once; 0 when it is loaded.
  EOSSTS SetupDispatchTemplate();
  // Parses a document into the database's override record; 0 when every
  // name it holds was found.
  EOSSTS Process(const char* a_szText, CDatabase* a_pdatabase);

  EOSSTS EnterOverride(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitOverride(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterDocumenttype(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterEcdo(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS COverride_EnterOverride(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS COverride_ExitOverride(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS COverride_EnterDocumenttype(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS COverride_EnterEcdo(OsXmlCallback* a_posxmlcallback);

 private:
  const char* m_szTemplate;
  COsXml* m_posxml;
  bool m_blTemplatePending;
};

#endif
