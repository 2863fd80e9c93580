// The language table and text-encoding conversions.
#ifndef OS_COSLOCALE_H
#define OS_COSLOCALE_H

#include "os/os_types.h"

class COsLocaleImpl;

class COsLocale {
 public:
  COsLocale();
  ~COsLocale();

 private:
  COsLocaleImpl* m_poslocaleimpl;
};

#endif
