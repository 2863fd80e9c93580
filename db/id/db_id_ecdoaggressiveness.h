// The strength of a multiple-colour dropout: editable only while such an
// entry is chosen.
#ifndef DB_ID_ECDOAGGRESSIVENESS_H
#define DB_ID_ECDOAGGRESSIVENESS_H

#include "db/db_cdatabase.h"
#include "db/db_cdbrange.h"

class CECDOAGGRESSIVENESS : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CECDOAGGRESSIVENESS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

// Sets the strength's access from the dropout chosen in the bin.
EOSSTS SetFixAccess(CDatabase* a_pdatabase, CECDOAGGRESSIVENESS* a_pdatum, EDBBIN a_edbbin,
                    bool a_blSelectedIsMultiColour, bool a_blAnyMultiColour);

#endif
