/*
 * Supplies the names under which the dispatcher and the patch feature are registered, and the
 * template that ties each element to a feature handler. Handlers run in document order, so a
 * rule's enter handler precedes those of its fields and its exit handler follows them.
 */
#include "drv/drv_csortpatchdispatch.h"

const char SortDispatchPatchTraits::kClass[] = "CSortPatchDispatch";
// Must stay equal to the prefix before the dot in each enter and exit attribute of kTemplate.
const char SortDispatchPatchTraits::kFeatureObject[] = "dbsortpatch";
const char SortDispatchPatchTraits::kFeatureClass[] = "CDbSortPatch";
// Only the root and sortpatchrule have exit handlers, the points where a whole document or rule
// has been read.
const char SortDispatchPatchTraits::kTemplate[] =
    "<sortpatchconfig enter='dbsortpatch.EnterSortpatchconfig' exit='dbsortpatch.ExitSortpatchconfig'>\n"
    "\t<sortpatchenable enter='dbsortpatch.EnterSortpatchconfigSortpatchenable'></sortpatchenable>\n"
    "\t<sortpatchrule enter='dbsortpatch.EnterSortpatchconfigSortpatchrule' exit='dbsortpatch.ExitSortpatchconfigSortpatchrule'>\n"
    "\t\t<sortmgrid enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortmgrid'></sortmgrid>\n"
    "\t\t<sortpatchtype enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchtype'></sortpatchtype>\n"
    "\t\t<sortpatchdeleteimage enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchdeleteimage'></sortpatchdeleteimage>\n"
    "\t\t<sortpatchpaperdestination enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchpaperdestination'></sortpatchpaperdestination>\n"
    "\t\t<sortpatchfollowingmode enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchfollowingmode'></sortpatchfollowingmode>\n"
    "\t\t<sortpatchfollowingcount enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchfollowingcount'></sortpatchfollowingcount>\n"
    "\t\t<sortpatchfollowingpaperdestination enter='dbsortpatch.EnterSortpatchconfigSortpatchruleSortpatchfollowingpaperdestination'></sortpatchfollowingpaperdestination>\n"
    "\t</sortpatchrule>\n"
    "</sortpatchconfig>";
