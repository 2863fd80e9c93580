// The body the four sort dispatchers share: an XML document whose
// callback template names the feature's element handlers, registered under
// the feature's object name, so that parsing a configuration document runs
// the handlers in document order.  Each family member gives its names and
// template through a traits record; each has its own destruction lock.
#ifndef DRV_CSORTDISPATCH_H
#define DRV_CSORTDISPATCH_H

#include "os/os_types.h"

class COsXml;

// The COsXml of a new dispatcher (traced), or null.
COsXml* SortDispatchCreateXml();
// Registers the dispatcher and its feature, then loads the template.
EOSSTS SortDispatchSetup(COsXml* a_posxml, const char* a_szClass, void* a_pvSelf, const char* a_szFeatureObject,
                         const char* a_szFeatureClass, void* a_pvFeature, const char* a_szTemplate);
EOSSTS SortDispatchProcess(COsXml* a_posxml, const char* a_szText, void* a_pvSelf);
// Deletes the document once, under the class's lock word.
void SortDispatchDestroy(void volatile** a_ppvLock, bool* a_pblDestroyed, COsXml** a_pposxml);

template <class Traits>
class CSortDispatch {
 public:
  typedef typename Traits::Feature Feature;
  explicit CSortDispatch(Feature* a_pfeature)
      : m_posxml(SortDispatchCreateXml()), m_pdbsortfeature(a_pfeature), m_sztemplate(Traits::kTemplate),
        m_bldestroyed(false) {}
  ~CSortDispatch() {
    static void volatile* s_pvpLock = nullptr;
    SortDispatchDestroy(&s_pvpLock, &m_bldestroyed, &m_posxml);
  }
  CSortDispatch(const CSortDispatch&) = delete;
  CSortDispatch& operator=(const CSortDispatch&) = delete;

  EOSSTS SetupDispatchTemplate() {
    return SortDispatchSetup(m_posxml, Traits::kClass, this, Traits::kFeatureObject, Traits::kFeatureClass,
                             m_pdbsortfeature, m_sztemplate);
  }
  EOSSTS Process(const char* a_szText) { return SortDispatchProcess(m_posxml, a_szText, this); }

 private:
  COsXml* m_posxml;
  Feature* m_pdbsortfeature;
  const char* m_sztemplate;
  bool m_bldestroyed;
};

#endif
