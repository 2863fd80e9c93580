/*
 * Supplies the registration names and the callback template of the size document. A rule's enter
 * handler runs before those of its five fields and its exit handler after them, once the rule is
 * complete.
 */
#include "drv/drv_csortsizedispatch.h"

const char SortDispatchSizeTraits::kClass[] = "CSortSizeDispatch";
// Repeated as the prefix of every handler in kTemplate, so the two must change together.
const char SortDispatchSizeTraits::kFeatureObject[] = "dbsortsize";
const char SortDispatchSizeTraits::kFeatureClass[] = "CDbSortSize";
// The enable element stands beside the rules, not inside one.
const char SortDispatchSizeTraits::kTemplate[] =
    "<sortsizeconfig enter='dbsortsize.EnterSortsizeconfig' exit='dbsortsize.ExitSortsizeconfig'>\n"
    "\t<sortsizeenable enter='dbsortsize.EnterSortsizeconfigSortsizeenable'></sortsizeenable>\n"
    "\t<sortsizerule enter='dbsortsize.EnterSortsizeconfigSortsizerule' exit='dbsortsize.ExitSortsizeconfigSortsizerule'>\n"
    "\t\t<sortmgrid enter='dbsortsize.EnterSortsizeconfigSortsizeruleSortmgrid'></sortmgrid>\n"
    "\t\t<sortsizepaperdestination enter='dbsortsize.EnterSortsizeconfigSortsizeruleSortsizepaperdestination'></sortsizepaperdestination>\n"
    "\t\t<sortsizelengthmode enter='dbsortsize.EnterSortsizeconfigSortsizeruleSortsizelengthmode'></sortsizelengthmode>\n"
    "\t\t<sortsizelength1 enter='dbsortsize.EnterSortsizeconfigSortsizeruleSortsizelength1'></sortsizelength1>\n"
    "\t\t<sortsizelength2 enter='dbsortsize.EnterSortsizeconfigSortsizeruleSortsizelength2'></sortsizelength2>\n"
    "\t</sortsizerule>\n"
    "</sortsizeconfig>";
