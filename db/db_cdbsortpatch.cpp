/*
 * Turns the elements of a sortpatchconfig document into a list of patch rules and answers
 * questions about that list. The parser calls a static twin, which finds the CDbSortPatch in
 * pvObject and calls the member of the same name. Entering a sortpatchrule element goes to
 * EnterRule and leaving it to ExitRule; the value elements between them reach a setter of the
 * current rule through ToRule. The list itself and the enable value belong to the
 * CDbSortRuleFeature base, so the code here adds only what depends on the patch type.
 */
#include "db/db_cdbsortpatch.h"

#include <cstring>

#include "db/db_cdbsortstring.h"
#include "db/db_sortrulefeature_impl.h"
#include "os/os_cosxml.h"

// Makes the compiler emit the members of the feature template for these three types here, where
// the impl header with their bodies is included.
template class CDbSortRuleFeature<CDbSortPatch, CDbSortPatchRule, CSortPatchDispatch>;

// The configuration with the feature switched off and no rule in it.
const char CDbSortPatch::s_szSortPatchConfigDefault[] =
    "<sortpatchconfig>\n\t<sortpatchenable>false</sortpatchenable>\n</sortpatchconfig>";

// The texts are matched to the members of SortRuleTexts by position alone, so one that is added,
// dropped or swapped here shifts the meaning of those after it without a compile error where the
// types agree.
const SortRuleTexts CDbSortPatch::kTexts = {
    "sortpatch",
    "sortpatchconfig",
    "sortpatchrule",
    "sortpatchenable",
    s_szSortPatchConfigDefault,
    "Patch",
    "patch",
    "SortPatch",
    "SetSortPatchEnable",
    "Sort Patch Config................................",
    "   SortPatchEnable............................",
    "specified",
};

CDbSortPatch::CDbSortPatch(CDbSorter* a_pdbsorter) : CDbSortRuleFeature(a_pdbsorter) { Initialize(); }

CDbSortPatch::~CDbSortPatch() = default;

int CDbSortPatch::Initialize() { return InitializeList(); }

// A linear search that compares types exactly, with case. A null type is never in use. Rules call
// this from their own Initialize and from the filter of their type report, each time with their
// own id, so that a rule does not find itself.
bool CDbSortPatch::IsPatchTypeInUse(const char* a_szType, CDbSortString* a_psortmgrid) {
  if (!a_szType) return false;
  const char* self = a_psortmgrid ? a_psortmgrid->GetCurrentString() : nullptr;
  for (int index = 0; index < GetRuleCount(); index++) {
    CDbSortPatchRule* rule = GetRule(index);
    if (self && strcmp(rule->Head().GetSortMgrIdText(), self) == 0) continue;
    const char* type = rule->GetSortPatchType() ? rule->GetSortPatchType()->GetCurrentString() : nullptr;
    if (type && strcmp(type, a_szType) == 0) return true;
  }
  return false;
}

// A stable partition: several rules of the type "all" (a profile or a
// sortmgrset may bring them) each stay in the list once.
int CDbSortPatch::MovePatchTypeAllRuleToLast() {
  // Works in one pass: the other rules close up at the front of m_pprules while those of the type
  // "all" wait in a scratch array. With the types all(A), 2, all(B), 3 the front becomes 2, 3 and
  // the scratch array A, B, which gives 2, 3, A, B.
  const int count = GetRuleCount();
  int front = 0;
  int moved = 0;
  // Sized for the case that every rule is of the type "all". An empty list or a failed allocation
  // leaves before the list is touched.
  CDbSortPatchRule** all = count > 0 ? static_cast<CDbSortPatchRule**>(OsMemAlloc(count * sizeof *all)) : nullptr;
  if (!all) return 0;
  for (int index = 0; index < count; index++) {
    // The rule is read before anything is written, and front never passes index, so no slot is
    // overwritten before its rule has been read.
    CDbSortPatchRule* rule = m_pprules[index];
    const char* type = rule->GetSortPatchType() ? rule->GetSortPatchType()->GetCurrentString() : nullptr;
    if (type && strcmp(type, "all") == 0)
      all[moved++] = rule;
    else
      m_pprules[front++] = rule;
  }
  for (int index = 0; index < moved; index++) m_pprules[front + index] = all[index];
  OsMemFree(all);
  // Rules may have changed places, so their numbers are set again. This also happens when the
  // "all" rules were at the end already.
  if (moved > 0) Renumber();
  return 0;
}

// ---------------------------------------------------------------------------
// The element handlers and their twins.

EOSSTS CDbSortPatch::ToRule(int (CDbSortPatchRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback) {
  CDbSortPatchRule* rule = GetCurrentRule();
  // A value without a current rule is skipped as a success, so the parser does not stop at it.
  if (!rule) return OS_STS_SUCCESS;
  // The setter's int goes back to the parser unchanged in value; a setter that refuses the content
  // therefore gives a status other than 0.
  return (EOSSTS)(rule->*a_pfnSetter)(a_posxmlcallback->szContent);
}

EOSSTS CDbSortPatch::EnterSortpatchconfig(OsXmlCallback*) { return OS_STS_SUCCESS; }
EOSSTS CDbSortPatch::ExitSortpatchconfig(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchenable(OsXmlCallback* a_posxmlcallback) {
  return EnterEnable(a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchrule(OsXmlCallback* a_posxmlcallback) {
  return EnterRule(a_posxmlcallback->szContent);
}

EOSSTS CDbSortPatch::ExitSortpatchconfigSortpatchrule(OsXmlCallback*) {
  // ExitRule needs somewhere to put this answer, but nothing here depends on it.
  bool settled = false;
  return ExitRule(&settled);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortmgrid(OsXmlCallback* a_posxmlcallback) {
  return EnterRuleSortmgrid(a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchtype(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchType, a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchdeleteimage(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchDeleteImage, a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchpaperdestination(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchPaperDestination, a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchfollowingmode(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchFollowingMode, a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchfollowingcount(OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchFollowingCount, a_posxmlcallback);
}

EOSSTS CDbSortPatch::EnterSortpatchconfigSortpatchruleSortpatchfollowingpaperdestination(
    OsXmlCallback* a_posxmlcallback) {
  return ToRule(&CDbSortPatchRule::SetSortPatchFollowingPaperDestination, a_posxmlcallback);
}

// pvObject must hold a CDbSortPatch pointer, since the cast is not checked. Each name in the list
// below needs a member handler and a static declaration in the header.
#define SORTPATCH_TWIN(name)                                                                 \
  EOSSTS CDbSortPatch::CDbSortPatch_##name(OsXmlCallback* a_posxmlcallback) {                \
    return static_cast<CDbSortPatch*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }
SORTPATCH_TWIN(EnterSortpatchconfig)
SORTPATCH_TWIN(ExitSortpatchconfig)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchenable)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchrule)
SORTPATCH_TWIN(ExitSortpatchconfigSortpatchrule)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortmgrid)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchtype)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchdeleteimage)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchpaperdestination)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchfollowingmode)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchfollowingcount)
SORTPATCH_TWIN(EnterSortpatchconfigSortpatchruleSortpatchfollowingpaperdestination)
