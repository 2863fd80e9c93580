// The compression of a camera's image.  Group 4 (bitonal) and JPEG
// (colour) are one choice seen from the two image kinds: they compare as
// equal and translate into each other when copied across kinds.
#ifndef DB_ID_COMPRESSION_H
#define DB_ID_COMPRESSION_H

#include "db/db_cdbenum.h"

class CCOMPRESSION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCOMPRESSION() override {}
  bool Compare(long a_lA, long a_lB) override;
  void Copy(long a_lValue) override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;

  // Whether the host or the platform forbids compressed images.
  static bool IsForbidden();
};

#endif
