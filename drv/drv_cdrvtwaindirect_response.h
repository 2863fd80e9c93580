// The writer of a TWAIN Direct reply: a JSON text grown in one block of
// tracked memory, packed (no white space) or pretty (one element per line,
// one tab per level), with the record of the first error of its owner and
// the publication of the finished reply to the host.
//
// The processor owns one writer for the whole reply; every action owns one
// that its nodes share, and its text is appended to the processor's when
// the reply is assembled.
#ifndef DRV_CDRVTWAINDIRECT_RESPONSE_H
#define DRV_CDRVTWAINDIRECT_RESPONSE_H

#include <cstddef>
#include <cstdint>

class CProcessSwordTask;

class CSwordTaskResponse {
 public:
  explicit CSwordTaskResponse(CProcessSwordTask* a_pprocessswordtask);
  ~CSwordTaskResponse();
  CSwordTaskResponse(const CSwordTaskResponse&) = delete;
  CSwordTaskResponse& operator=(const CSwordTaskResponse&) = delete;

  // Forgets the error and empties the text.
  void Clear();
  // Zeroes the whole block; the error record stays.
  void JSON_CLEAR();
  char* GetTaskResponse() { return m_szTaskResponse; }
  int GetTaskSize() const { return m_iSize; }
  int GetTaskLength() const { return m_iLength; }
  bool GetPack() const { return m_blPack; }
  void SetPack(bool a_blPack) { m_blPack = a_blPack; }
  void SetTaskResponse(const char* a_szText);
  void AppendTaskResponse(const char* a_szText);

  // The elements.  A level is the nesting depth, used for the indentation
  // of the pretty form; a suffix is what follows the element ("," when
  // more members follow).  Names and string values are escaped.
  void JSON_ROOT_BGN();
  void JSON_ROOT_END();
  void JSONEOLN();
  void JSON_OBJ_BGN(int a_iLevel, const char* a_szName);
  void JSON_OBJ_END(int a_iLevel, const char* a_szSuffix);
  void JSON_ARR_BGN(int a_iLevel, const char* a_szName);
  void JSON_ARR_END(int a_iLevel, const char* a_szSuffix);
  void JSON_STR_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix, const char* a_szValue);
  void JSON_NUM_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix, int32_t a_iValue);
  void JSON_TOK_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix, const char* a_szToken);

  // Records the first error and writes its error object (wrapped in the
  // root object and its actions array when asked); later errors are
  // ignored until Clear.
  void SetError(const char* a_szException, const char* a_szJsonKey, const char* a_szCode,
                int64_t a_i64CharacterOffset, bool a_blWrap);
  bool HasError() const { return !m_blErrorFree; }
  const char* GetErrorCode() const { return m_szCode; }

  // Publishes the text: copied into the shared block named by
  // "twaindirect.json" in the log folder, and the database's reply task
  // names that file and the text's length; the host is answered "fail"
  // when the block cannot be made.
  void BuildLexiconTaskReply();

 private:
  void Append(const char* a_szText, size_t a_u64Length);
  // Room for a_u64More characters and the terminator; false when the block
  // could not grow.
  bool Reserve(size_t a_u64More);
  void Indent(int a_iLevel);
  void LineEnd();
  void AppendString(const char* a_szText);
  void AppendMemberName(int a_iLevel, const char* a_szName);
  void NumberMember(int a_iLevel, const char* a_szName, const char* a_szSuffix, int64_t a_i64Value);
  bool CheckName(const char* a_szName);
  void DropTrailingComma();
  void Open(int a_iLevel, const char* a_szName, char a_cBracket);
  void Close(int a_iLevel, const char* a_szSuffix, char a_cBracket);
  void WriteErrorObject(const char* a_szActionWord);
  void ErrorActionWord(char* a_szWord, size_t a_u64Size);

  bool m_blErrorFree = true;
  const char* m_szException = nullptr;
  const char* m_szJsonKey = nullptr;
  const char* m_szCode = nullptr;
  int64_t m_i64CharacterOffset = -1;
  char* m_szTaskResponse = nullptr;
  int m_iLength = 0;
  int m_iSize = 0;
  bool m_blPack = true;
  int m_iEolnLength = 1;
  CProcessSwordTask* m_pprocessswordtask = nullptr;
};

#endif
