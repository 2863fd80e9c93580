// A setting whose value is a text.  It owns the fixed buffers that the
// base's text pointers point to.
#ifndef DB_CDBSTRING_H
#define DB_CDBSTRING_H

#include <cstring>

#include "db/db_cdbdatum.h"

// Who proposes a value.
enum EDBCALLER : int {
  DB_CALLER_HOST = 1,
  DB_CALLER_GUI = 2,
};

class CDbString : public CDbDatum {
 public:
  CDbString();
  CDbString(EDBID a_edbid, EDBBIN a_edbbin);
  ~CDbString() override;

  bool Compare(long a_lA, long a_lB) override;
  virtual EOSSTS InitString(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                            unsigned long a_u64Max, const char* a_szCurrent, const char* a_szDefault,
                            const char* a_szPrevious, const char* a_szProfile);
  virtual void Reset();
  virtual EOSSTS Validate(int a_iWindow, const char* a_szValue);
  // Validation told who proposes the text, for the settings that only one
  // caller may write; the others validate as for anyone.
  virtual EOSSTS ValidateFrom(int a_iWindow, const char* a_szValue, EDBCALLER a_edbcaller) {
    (void)a_edbcaller;
    return Validate(a_iWindow, a_szValue);
  }
  virtual EOSSTS FixAccess();
  virtual EOSSTS FixCurrent();
  virtual EOSSTS FixDefault();
  virtual void MakeXml(long a_lValue, unsigned int a_edbdevicedata);
  virtual void Copy(long a_lValue);
  virtual void FixDefaultReset();

 private:
  char m_szCurrent[DB_STRING_BUFFER_SIZE];
  char m_szDefault[DB_STRING_BUFFER_SIZE];
  char m_szRestore[DB_STRING_BUFFER_SIZE];
  char m_szPrevious[DB_STRING_BUFFER_SIZE];
  char m_szProfile[DB_STRING_BUFFER_SIZE];
};

#endif
