/*
 * Supplies the names and callback template that CSortDispatch hands to SortDispatchSetup for the
 * multifeed document.
 */
#include "drv/drv_csortmultifeeddispatch.h"

const char SortDispatchMultifeedTraits::kClass[] = "CSortMultifeedDispatch";
// This name is the prefix of every handler in kTemplate; change both together, or the handlers no
// longer refer to the registered feature.
const char SortDispatchMultifeedTraits::kFeatureObject[] = "dbsortmultifeed";
const char SortDispatchMultifeedTraits::kFeatureClass[] = "CDbSortMultifeed";
const char SortDispatchMultifeedTraits::kTemplate[] =
    "<sortmultifeedconfig enter='dbsortmultifeed.EnterSortmultifeedconfig' exit='dbsortmultifeed.ExitSortmultifeedconfig'>\n"
    "\t<sortmultifeedenable enter='dbsortmultifeed.EnterSortmultifeedconfigSortmultifeedenable'></sortmultifeedenable>\n"
    "\t<sortmultifeedpaperdestination enter='dbsortmultifeed.EnterSortmultifeedconfigSortmultifeedpaperdestination'></sortmultifeedpaperdestination>\n"
    "</sortmultifeedconfig>";
