// The image-address rules: which of the image-address, batch, indexing and
// patch settings are offered, what values they may take and how they follow
// one another when one of them changes.  The setting classes of those
// settings hand their passes to it whenever the database has one.
#ifndef DB_CDBIA_H
#define DB_CDBIA_H

#include "db/db_def.h"
#include "os/os_types.h"

class CDatabase;
class CDbDatum;
class CDbIaImpl;

class CDbIa {
 public:
  explicit CDbIa(CDatabase* a_pdatabase);
  ~CDbIa();
  CDbIa(const CDbIa&) = delete;
  CDbIa& operator=(const CDbIa&) = delete;

  EOSSTS FixDefault(CDbDatum* a_pdbdatum);
  EOSSTS FixAccess(CDbDatum* a_pdbdatum);
  EOSSTS FixCurrent(CDbDatum* a_pdbdatum);
  EOSSTS Validate(CDbDatum* a_pdbdatum, int a_edbidwindow, const char* a_szValue);
  EOSSTS Validate(CDbDatum* a_pdbdatum, int a_edbidwindow, int a_iValue);
  void MakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata);
  // The whole check of a starting address against the field definitions
  // as they are now, whatever the database state: the device configuration
  // makes it once every set of a host task has been stored.
  EOSSTS ValidateStartingAddress(const char* a_szValue);

 private:
  CDbIaImpl* m_pdbiaimpl;
};

#endif
