// A setting whose value is one item of a list.  It holds the current list,
// the values that may be chosen now, and the default list, the values the
// model allows before other settings narrow them.  Each list keeps 16 items
// in the object and moves to an allocated array, grown by 256, beyond that.
#ifndef DB_CDBENUM_H
#define DB_CDBENUM_H

#include "db/db_cdbdatum.h"

class CDbEnum : public CDbDatum {
 public:
  explicit CDbEnum(bool a_blSelectionList);
  CDbEnum(EDBID a_edbid, EDBBIN a_edbbin, bool a_blSelectionList);
  ~CDbEnum() override;

  bool Compare(long a_lA, long a_lB) override;
  virtual void InitEnumLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                            int a_iCurrent, int a_iDefault);
  virtual EOSSTS AddCurrentItem(int a_iItem);
  virtual EOSSTS DeleteCurrentItem(int a_iItem);
  virtual EOSSTS DeleteAllCurrentItems();
  virtual int GetCurrentItemCount();
  virtual int GetCurrentItem(int a_iIndex);
  virtual EOSSTS AddDefaultItem(int a_iItem);
  virtual EOSSTS DeleteDefaultItem(int a_iItem);
  virtual EOSSTS DeleteAllDefaultItems();
  virtual int GetDefaultItemCount();
  virtual int GetDefaultItem(int a_iIndex);
  virtual bool HasCurrentItem(int a_iItem);
  virtual bool HasDefaultItem(int a_iItem);
  virtual void Reset();
  virtual void Copy(long a_lValue);
  virtual void FixDefaultReset();
  virtual EOSSTS Validate(int a_iWindow, int a_iValue);
  virtual EOSSTS FixAccess();
  virtual EOSSTS FixCurrent();
  virtual EOSSTS FixDefault();
  virtual void MakeXml(long a_lValue, unsigned int a_edbdevicedata);

  bool IsSelectionList() const { return m_blSelectionList; }
  void SetSelectionList(bool a_blSelectionList) { m_blSelectionList = a_blSelectionList; }
  CDbEnum* GetProfileContainer() { return m_pdbenumProfile; }
  CDbEnum* NewProfileContainer();
  bool MatchAcrossBins();
  void AppendState(std::string* a_pstate) override;

 private:
  static const int kInlineItems = 16;
  struct List {
    int iCapacity;
    int iCount;
    int aiInline[kInlineItems];
    int* piItems;
  };

  static void InitList(List* a_plist);
  static void FreeList(List* a_plist);
  static void ClearList(List* a_plist);
  static int FindItem(const List& a_list, int a_iItem);
  static int ItemAt(const List& a_list, int a_iIndex);
  static void AppendList(std::string* a_pstate, const List& a_list);
  static EOSSTS AddItem(List* a_plist, int a_iItem);
  EOSSTS AddMarked(List* a_plist, int a_iItem);
  static bool RemoveItem(List* a_plist, int a_iItem);
  static bool Replace(List* a_plist, int a_iCapacity);
  static bool CopyList(List* a_plistTo, const List& a_listFrom);
  static void CopyItems(List* a_plistTo, const List& a_listFrom);
  void ApplyModelAction(const char* a_szDriverLexicon);

  List m_current;
  List m_default;
  CDbEnum* m_pdbenumProfile;
  bool m_blSelectionList;
};

#endif
