// A catalogue the database benchmarks work on: every setting object
// offered, ranges from 0 to 100; the number of objects is answered.
#ifndef BENCH_CATALOGUE_H
#define BENCH_CATALOGUE_H

#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"

inline int BenchOfferCatalogue() {
  int offered = 0;
  for (CDbDatum* datum = CDbDatum::DbDatumFindFirstIgnoreAccess(); datum;
       datum = CDbDatum::DbDatumFindNextIgnoreAccess(datum)) {
    datum->SetAccess(DB_ACCESS_READWRITE);
    if (datum->GetContainerType() == DB_CONTAINERTYPE_RANGE) {
      static_cast<CDbRange*>(datum)->SetDefault(0, 0, 100, 1);
      static_cast<CDbRange*>(datum)->SetCurrent(0, 0, 100, 1);
    }
    offered++;
  }
  return offered;
}

#endif
