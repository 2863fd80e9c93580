// The one place that turns a setting object into its own value class:
// passes and the value road call a class's operation through it.
#ifndef DB_DBCONTAINER_H
#define DB_DBCONTAINER_H

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"

// Calls a_op with the datum as an enumeration, a range or a string; false,
// without a call, for a datum of no known container.
template <class Op>
bool DbWithContainer(CDbDatum* a_pdbdatum, Op a_op) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM:
      a_op(static_cast<CDbEnum*>(a_pdbdatum));
      return true;
    case DB_CONTAINERTYPE_RANGE:
      a_op(static_cast<CDbRange*>(a_pdbdatum));
      return true;
    case DB_CONTAINERTYPE_STRING:
      a_op(static_cast<CDbString*>(a_pdbdatum));
      return true;
    default:
      return false;
  }
}

#endif
