// A setting whose value is a number within a range on a grid of steps: the
// current range that applies now, within the default range the model allows.
#ifndef DB_CDBRANGE_H
#define DB_CDBRANGE_H

#include "db/db_cdbdatum.h"

class CDbRange : public CDbDatum {
 public:
  CDbRange();
  CDbRange(EDBID a_edbid, EDBBIN a_edbbin);
  ~CDbRange() override;

  bool Compare(long a_lA, long a_lB) override;
  virtual void InitRangeLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                             int a_iCurrent, int a_iMin, int a_iMax, int a_iStep, int a_iDefault, int a_iDefaultMin,
                             int a_iDefaultMax, int a_iDefaultStep);
  virtual int GetMin();
  virtual int GetMax();
  virtual int GetStep();
  virtual int GetDefaultMin();
  virtual int GetDefaultMax();
  virtual int GetDefaultStep();
  virtual void Reset();
  virtual EOSSTS SetCurrent(int a_iValue, int a_iMin, int a_iMax, int a_iStep);
  virtual EOSSTS SetDefault(int a_iValue, int a_iMin, int a_iMax, int a_iStep);
  virtual EOSSTS Validate(int a_iWindow, int a_iValue);
  virtual EOSSTS FixAccess();
  virtual EOSSTS FixCurrent();
  virtual EOSSTS FixDefault();
  virtual void MakeXml(long a_lValue, unsigned int a_edbdevicedata);
  virtual void Copy(long a_lValue);
  virtual void FixDefaultReset();

  bool MatchAcrossBins();
  void AppendState(std::string* a_pstate) override;

 private:
  struct Range {
    int iMin;
    int iMax;
    int iStep;
  };

  // The message of the first rule the range breaks, or null.
  static const char* CheckRange(int a_iMin, int a_iMax, int a_iStep);
  static Range MakeRange(int a_iMin, int a_iMax, int a_iStep);

  Range m_current;
  Range m_default;
};

#endif
