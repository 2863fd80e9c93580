// The print template: one character per printed item.  With the image
// address it is four equal segments, one per printed string; a template
// stored in the other layout is converted when it is set, a new indexing
// format rewrites its counters, and the device receives it in chunks.
#ifndef DB_ID_PRINTERWRITESEQUENCESTRING_H
#define DB_ID_PRINTERWRITESEQUENCESTRING_H

#include <string>

#include "db/db_cdbstring.h"

class CPRINTERWRITESEQUENCESTRING : public CDbString {
 public:
  using CDbString::CDbString;
  ~CPRINTERWRITESEQUENCESTRING() override {}
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;

 private:
  // A one-segment template in the segmented layout, or the reverse.
  void ConvertLayout();
};

// The template converted to a layout of a_iMax characters in a_iSegments
// segments; unchanged when its length fits neither.
std::string ConvertPrintTemplate(const std::string& a_strTemplate, unsigned long a_u64Max, int a_iSegments);

#endif
