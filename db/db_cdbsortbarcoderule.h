// One rule of a barcode rule group: which barcode of a sheet it looks at
// (symbology, side, index), an optional comparison of its content with a
// number or a text, an optional condition on its length, and where on the
// page it is searched.  The group decides where matching sheets go; the
// rule only describes the match.  Each value is checked against what the
// scanner reported and what the model offers, and the access of each value
// follows from the others.
#ifndef DB_CDBSORTBARCODERULE_H
#define DB_CDBSORTBARCODERULE_H

#include "db/db_cdbsorter.h"
#include "db/db_sortkept.h"
#include "db/db_sortrulehead.h"

class CDatabase;
class CDbSortBarcode;
class CDbSortRange;
class CDbSortString;
class SortText;

class CDbSortBarcodeRule {
 public:
  CDbSortBarcodeRule(CDbSorter* a_pdbsorter, CDbSortBarcode* a_pdbsortbarcode);
  explicit CDbSortBarcodeRule(const CDbSortBarcodeRule* a_psource);
  CDbSortBarcodeRule(const CDbSortBarcodeRule* a_psource, SortExactCopy);
  ~CDbSortBarcodeRule();
  CDbSortBarcodeRule(const CDbSortBarcodeRule&) = delete;
  CDbSortBarcodeRule& operator=(const CDbSortBarcodeRule&) = delete;

  void Initialize();
  int InitSortBarcodeImageOffsetX();
  int InitSortBarcodeImageOffsetY();
  int InitSortBarcodeImageWidth();
  int InitSortBarcodeImageHeight();

  // 0 stored; 1 refused; 2 a holder could not be made; 3 a bad length,
  // compare number or compare text, kept out but shown again.
  int SetSortBarcodeType(const char* a_szValue);
  int SetSortBarcodeSide(const char* a_szValue);
  int SetSortBarcodeIndex(const char* a_szValue);
  int SetSortBarcodeCompareMode(const char* a_szValue);
  int SetSortBarcodeCompareModeNumber(const char* a_szValue);
  int SetSortBarcodeCompareModeString(const char* a_szValue);
  int SetSortBarcodeCompareNumber(const char* a_szValue);
  int SetSortBarcodeCompareString(const char* a_szValue);
  int SetSortBarcodeLengthMode(const char* a_szValue);
  int SetSortBarcodeLength1(const char* a_szValue);
  int SetSortBarcodeLength2(const char* a_szValue);
  int SetSortBarcodeSearchMode(const char* a_szValue);
  int SetSortBarcodeSearchArea(const char* a_szValue);
  int SetSortBarcodeImageOffsetX(const char* a_szValue);
  int SetSortBarcodeImageOffsetY(const char* a_szValue);
  int SetSortBarcodeImageWidth(const char* a_szValue);
  int SetSortBarcodeImageHeight(const char* a_szValue);

  bool ValidateSortBarcodeType(const char* a_szValue);
  bool ValidateSortBarcodeSide(const char* a_szValue);
  bool ValidateSortBarcodeIndex(const char* a_szValue);
  bool ValidateSortBarcodeCompareMode(const char* a_szValue);
  bool ValidateSortBarcodeCompareModeNumber(const char* a_szValue);
  bool ValidateSortBarcodeCompareModeString(const char* a_szValue);
  bool ValidateSortBarcodeCompareNumber(const char* a_szValue);
  bool ValidateSortBarcodeCompareString(const char* a_szValue);
  bool ValidateSortBarcodeLengthMode(const char* a_szValue);
  bool ValidateSortBarcodeLength1(const char* a_szValue);
  bool ValidateSortBarcodeLength2(const char* a_szValue);
  bool ValidateSortBarcodeSearchMode(const char* a_szValue);
  bool ValidateSortBarcodeSearchArea(const char* a_szValue);
  bool ValidateSortBarcodeImageOffsetX(const char* a_szValue);
  bool ValidateSortBarcodeImageOffsetY(const char* a_szValue);
  bool ValidateSortBarcodeImageWidth(const char* a_szValue);
  bool ValidateSortBarcodeImageHeight(const char* a_szValue);

  int SetSortMgrId(int a_iNumber);
  int SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup, EDBACCESS a_eaccessmovedown,
                      EDBACCESS a_eaccessdelete);
  // Derives the access of every value from the others; always 0.
  int Validate();
  // Appends the element to a caller's text of a_u32Size bytes: 0, or 2
  // when the whole element does not fit there.
  int ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport);
  int WriteXml(SortText* a_ptext, bool a_blReport);
  void ClearModifiedFlags();
  void Dump();

  const SortRuleHead& Head() const { return m_head; }

 private:
  CDatabase* Db() const;
  CDbConfig* Store() const;
  int HeightBasis() const;
  int WidthBasis() const;
  bool BarcodeCountMax(int* a_piMax) const;
  bool IsEnum(const char* a_szId, const char* a_szValue) const;
  bool IsModelEnum(const char* a_szId, const char* a_szValue) const;
  bool IsLength(const char* a_szValue) const;
  static bool IsRegion(const CDbSortRange* a_pvalue, const char* a_szValue);
  int SetEnumText(bool a_blValid, CDbSortString** a_ppvalue, const char* a_szValue, const char* a_szId,
                  const char* a_szSetter);
  int StoreText(CDbSortString** a_ppvalue, const char* a_szValue, const char* a_szSetter);
  int StoreBounded(CDbSortRange** a_ppvalue, const char* a_szValue, int a_iMin, int a_iMax, const char* a_szSetter);
  int SetLength(CDbSortRange** a_ppvalue, CDbSortRange* a_pother, bool a_blFirst, const char* a_szValue,
                const char* a_szId, const char* a_szSetter);
  int SetRegion(CDbSortRange* a_pvalue, const char* a_szValue, const char* a_szId, const char* a_szSetter);
  void InitRegion(CDbSortRange* a_pvalue, int a_iCurrent, int a_iMin, int a_iMax);
  bool WriteDevice(SortText* a_ptext);
  void WriteReport(SortText* a_ptext);
  void Clear();

  CDbSorter* m_pdbsorter;
  CDbSortBarcode* m_pdbsortbarcode;
  int m_ilengthmin;
  int m_ilengthmax;
  CDbSortString* m_pSortBarcodeType;
  CDbSortString* m_pSortBarcodeSide;
  CDbSortRange* m_pSortBarcodeIndex;
  CDbSortString* m_pSortBarcodeCompareMode;
  CDbSortString* m_pSortBarcodeCompareModeNumber;
  CDbSortString* m_pSortBarcodeCompareModeString;
  CDbSortString* m_pSortBarcodeCompareNumber;
  CDbSortString* m_pSortBarcodeCompareString;
  CDbSortString* m_pSortBarcodeLengthMode;
  CDbSortRange* m_pSortBarcodeLength1;
  CDbSortRange* m_pSortBarcodeLength2;
  CDbSortString* m_pSortBarcodeSearchMode;
  CDbSortString* m_pSortBarcodeSearchArea;
  CDbSortRange* m_pSortBarcodeImageOffsetX;
  CDbSortRange* m_pSortBarcodeImageOffsetY;
  CDbSortRange* m_pSortBarcodeImageWidth;
  CDbSortRange* m_pSortBarcodeImageHeight;
  // The sortmgrid and the access of the commands on the rule.
  SortRuleHead m_head;
  bool m_bldestroyed;
};

#endif
