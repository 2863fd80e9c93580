// What every node of a TWAIN Direct task tree holds besides its own fields:
// its processor and the writer of its action, where it stands in the task
// (its JSON key), the exception word that says what to do when it cannot be
// honoured, its vendor and how far it got.  The tree classes hold one each.
#ifndef DRV_CDRVTWAINDIRECT_NODE_H
#define DRV_CDRVTWAINDIRECT_NODE_H

#include <initializer_list>
#include <new>

#include "drv/drv_cdrvtwaindirecttypes.h"
#include "os/os_coslog.h"

class CProcessSwordTask;
class CSwordTaskResponse;

struct SwordNode {
  CProcessSwordTask* pprocessswordtask = nullptr;
  CSwordTaskResponse* pswordtaskresponse = nullptr;
  bool blFirst = false;
  int iVendorOwner = SWORD_VENDOR_STANDARD;
  ESWORDSTATUS estatus = SWORD_STATUS_SUCCESS;
  char szJsonKey[SWORD_KEY_SIZE] = {};
  char szException[SWORD_TEXT_SIZE] = {};
  char szVendor[SWORD_TEXT_SIZE] = {};

  // Takes the node's place and texts; false for another vendor's node,
  // which keeps nothing and is to be dropped.
  bool Init(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse, const char* a_szJsonKey,
            const char* a_szException, const char* a_szVendor);
  bool IsOwnVendor() const { return iVendorOwner == SWORD_VENDOR_OWN; }
  bool Is(ESWORDSTATUS a_estatus) const { return estatus == a_estatus; }
  // The exception rule of a node that cannot be honoured: "nextAction" and
  // "fail" record an invalidValue error on the key followed by the refused
  // field (".source", ".value" ...); the status it leaves is returned.
  ESWORDSTATUS Refuse(const char* a_szField);
};

// Copies a text into a node field; a text that does not fit leaves the
// field as it was (and is logged).
void SwordSetText(char* a_szField, unsigned long a_u32Size, const char* a_szText);

// A stream or an encryption profile without an exception of its own, or
// with the action's placeholder, takes its own placeholder.
void SwordDefaultException(SwordNode* a_pnode, const char* a_szPlaceholder);

// A node without a name takes the prefix and the index that ends its key
// ("source" and actions[0].streams[0].sources[2] give "source2").
void SwordDefaultName(char* a_szName, unsigned long a_u32Size, const char* a_szPrefix, const char* a_szJsonKey);

inline bool SwordStatusIn(ESWORDSTATUS a_estatus, std::initializer_list<ESWORDSTATUS> a_set) {
  for (ESWORDSTATUS status : a_set)
    if (status == a_estatus) return true;
  return false;
}

// The answers on which a level of pass 1 goes on with its next child.
inline bool SwordGoesOn(ESWORDSTATUS a_estatus) {
  return SwordStatusIn(a_estatus, {SWORD_STATUS_PROCESSED, SWORD_STATUS_SUCCESS, SWORD_STATUS_IGNORED});
}

// Nodes are made with the ordinary allocator, each creation and deletion
// traced at debug level.
template <class T, class... A>
T* SwordNew(const char* a_szClass, A... a_args) {
  T* node = new (std::nothrow) T(a_args...);
  if (!node) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)node, (int)sizeof(T), a_szClass);
  return node;
}

template <class T>
void SwordDelete(T*& a_pnode) {
  if (!a_pnode) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)a_pnode);
  delete a_pnode;
  a_pnode = nullptr;
}

// A list of sibling nodes: the parent keeps its first and last node, each
// node its next one.  The first node owns the list: deleting it deletes the
// nodes that follow it.
template <class T>
void SwordListAppend(T** a_ppfirst, T** a_pplast, T* a_pnode) {
  if (!*a_ppfirst) {
    a_pnode->Node().blFirst = true;
    *a_ppfirst = a_pnode;
  } else {
    (*a_pplast)->SetNext(a_pnode);
  }
  *a_pplast = a_pnode;
}

template <class T>
void SwordListDeleteFollowers(T* a_pfirst) {
  if (!a_pfirst->Node().blFirst) return;
  T* node = a_pfirst->GetNext();
  a_pfirst->SetNext(nullptr);
  while (node) {
    T* next = node->GetNext();
    node->SetNext(nullptr);
    SwordDelete(node);
    node = next;
  }
}

// Makes a node of another vendor vanish at once: such a node is deleted as
// soon as it is made and its parent sees nothing.
template <class T>
T* SwordKeepOwn(T* a_pnode) {
  if (a_pnode && a_pnode->Node().Is(SWORD_STATUS_FOREIGNVENDOR)) SwordDelete(a_pnode);
  return a_pnode;
}

#endif
