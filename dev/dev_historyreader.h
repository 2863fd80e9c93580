// Turns the bytes of a scan history file into the history XML document:
// one scan element per record, with its times, application, counts, final
// status and the settings of its snapshot named through the setting
// dictionary the file carries.  The file is outside input: every value is
// checked against the end of the data and every table against its size.
#ifndef DEV_HISTORYREADER_H
#define DEV_HISTORYREADER_H

#include <cstddef>
#include <string>

#include "dev/dev_historyformat.h"
#include "os/os_costime.h"
#include "os/os_types.h"

class CDbLookup;

class CDevHistoryReader {
 public:
  // The history path names the file inside the document; with a
  // start-after time only the scans that started later are written.
  CDevHistoryReader(const char* a_szHistoryPath, const OsTimeRecord* a_posStartAfter);
  ~CDevHistoryReader();
  CDevHistoryReader(const CDevHistoryReader&) = delete;
  CDevHistoryReader& operator=(const CDevHistoryReader&) = delete;

  // Appends the document for the data to the text: 0 when a scan was
  // written, 14 when none, 1 when the data is not a sound history (the text
  // is then incomplete).  Data cut inside its last record or header is read
  // up to that unit, with a log line.
  EOSSTS Unpack(const unsigned char* a_pu8Data, size_t a_u64Size, std::string* a_pxml);

 private:
  bool Item(unsigned char a_u8Tag);
  bool Take(size_t a_u64Count, const unsigned char** a_ppu8Value);
  bool TakeLengthItem(const unsigned char** a_ppu8Value, size_t* a_pu64Length);
  bool Lexicon();
  bool AttributesTable();
  bool StatusTable();
  bool Time(unsigned char a_u8Tag);
  void OpenHistory();
  void OpenScan();
  void CloseScan();
  void Line(const char* a_szName, const std::string& a_value);
  void Counter(const char* a_szName, unsigned int a_u32Value);
  void Status(unsigned int a_u32Value);
  bool Snapshot(const unsigned char* a_pu8Snapshot, size_t a_u64Length);
  bool SnapshotSetting(const unsigned char** a_ppu8, const unsigned char* a_pu8End, unsigned int a_u32Id,
                       bool a_blSidesShared);
  bool SnapshotValue(const unsigned char** a_ppu8, const unsigned char* a_pu8End, unsigned int a_u32Id,
                     unsigned char a_u8Attribute, std::string* a_pvalue, bool* a_pblCdata);
  std::string SettingName(unsigned int a_u32Id);
  std::string EnumName(unsigned int a_u32Id, unsigned int a_u32Value);

  const char* m_szHistoryPath;
  const OsTimeRecord* m_posStartAfter;
  CDbLookup* m_pdblookup;
  std::string* m_pxml;
  const unsigned char* m_pu8Data;
  size_t m_u64Size;
  size_t m_u64Offset;
  bool m_blHistoryOpen;
  bool m_blWriting;
  bool m_blScanOpen;
  bool m_blScanWritten;
  long long m_i64ScanSeconds;
  std::string m_serialNumber;
  std::string m_model;
  std::string m_applications[devhistory::kApplicationSlots];
  unsigned char m_au8Attributes[devhistory::kIdSlots];
  std::string m_statusNames[devhistory::kStatusSlots];
  std::string m_lastSnapshot;
  std::string m_sorter;
};

#endif
