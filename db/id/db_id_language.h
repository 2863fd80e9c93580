// The language of the driver's texts.  The list comes from the platform
// locale once per process; the first change pass of the process applies the
// profile's language to the locale and the labels.
#ifndef DB_ID_LANGUAGE_H
#define DB_ID_LANGUAGE_H

#include <atomic>

#include "db/db_cdbenum.h"

class CLANGUAGE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CLANGUAGE() override {}
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // The list is built once per process; the first change pass of the
  // process applies the language whichever setting changed.
  static std::atomic<bool> s_blLanguageFixDefaultRun;
  static std::atomic<bool> s_blFirstPass;
};

#endif
