// The task-message builder: every task and reply of the system is written
// here, in order, into one fixed buffer inside the task envelope
//   <task bytes='%020d' id='%020d' reply='%020d'>\n ... </task>\n
// The builder reallocates only where its owner let it grow (SetGrowthLimit);
// a message that does not fit marks the builder in error, and callers then
// test IsError or send a prepared reply.
#ifndef OS_COSXMLTASK_H
#define OS_COSXMLTASK_H

#include "os/os_types.h"

class COsXmlTaskImpl;

class COsXmlTask {
 public:
  // A null or empty name gives the builder a buffer of its own; a name makes
  // every thread write into its own named block of that name.  The capacity
  // is at least 65,536.
  explicit COsXmlTask(const char* a_szName = nullptr, unsigned int a_u32Size = 0);
  ~COsXmlTask();
  COsXmlTask(const COsXmlTask&) = delete;
  COsXmlTask& operator=(const COsXmlTask&) = delete;

  // Lets a builder with its own buffer grow while it writes: a write that
  // does not fit at least doubles the buffer, up to a_u32Limit bytes, and
  // only past that is the builder in error.  Clear gives a grown buffer
  // back, down to the size the builder was made with.  A named builder
  // never grows; a text taken with GetTaskBuffer moves when it grows, so it
  // is read before the next write.  For the texts whose length follows counts the design
  // lets grow (every profile of a list), where a fixed buffer sized for the
  // largest would hold megabytes for replies that are mostly short.
  void SetGrowthLimit(unsigned int a_u32Limit);

  void Clear();

  // The envelope.
  void StartTask(int a_iTaskId, int a_iReplyId, const char* a_szStatus);
  void SetId(int a_iTaskId);
  void SetReplyId(int a_iReplyId);
  void SetBytes();
  void FinalizeTask();

  // Commands (one element per line, one tab per depth) and their arguments.
  void StartCommand(const char* a_szName, unsigned int a_u32Depth);
  void FinalizeCommand(const char* a_szName);
  // A value holding '<', '>' or '&' is written inside CDATA, never raw.  In
  // every text value (here, AddArgumentSafe and AddArgumentCheck) each
  // character XML does not take, and each byte sequence that is not UTF-8,
  // is written as U+FFFD (os_cosxml_chars.h); a value that no longer fits
  // sets the error flag like any other.
  void AddArgument(const char* a_szName, const char* a_szValue, bool a_blInline = false);
  void AddArgument(const char* a_szName, int a_iValue, bool a_blInline = false);
  void AddArgument(const char* a_szName, unsigned int a_u32Value, bool a_blInline = false);
  void AddArgument(const char* a_szName, long a_lValue, bool a_blInline = false);
  void AddArgument(const char* a_szName, unsigned long a_u64Value, bool a_blInline = false);
  void AddArgumentDouble(const char* a_szName, double a_dValue, bool a_blInline = false);
  void AddArgumentHexPtr(const char* a_szName, const void* a_pvValue);
  // Always CDATA; a "]]>" in the value is split across two sections.
  void AddArgumentSafe(const char* a_szName, const char* a_szValue);
  // CDATA only when the value needs it.
  void AddArgumentCheck(const char* a_szName, const char* a_szValue);
  // As AddArgumentCheck, also at the first level of the task, where no
  // element is open: an element holding a text handed on from elsewhere,
  // beside elements holding elements.
  void AddElementText(const char* a_szName, const char* a_szValue);
  void AddStatus(const char* a_szStatus);
  // Copies a ready-made fragment verbatim (length 0: up to its terminator).
  void AddPassThrough(const char* a_szText, unsigned long a_u64Length, int a_iIndent);

  // A plain element without the envelope (device configuration, lists).
  void StartNonTask(const char* a_szName, unsigned int a_u32Depth);
  void FinalizeNonTask(const char* a_szName);

  char* GetTaskBuffer();
  EOSSTS SetTaskBuffer(const char* a_szTask);
  unsigned long Size();
  // The characters the buffer holds, its terminator included: a writer that
  // must keep whole pieces together measures its room with it.
  unsigned long Capacity();
  bool IsError(bool a_blReset = false);
  int GetTaskId(const char* a_szTask);

  // Constant replies with a status word, id and reply all zeros.
  static const char* ReportStatusSuccess();
  static const char* ReportStatusFail();
  static const char* ReportStatusBusy();
  static const char* ReportStatusDisconnected();
  static const char* ReportStatusNotavailable();
  static const char* ReportStatusNotowner();

  // Puts a reply made elsewhere into a fresh envelope answering a_szTask.
  static const char* FixReplyTaskAttributes(const char* a_szTask, const char* a_szReply, COsXmlTask* a_posxmltask,
                                            int* a_piCounter);
  // Rewrites the envelope fields of a standard reply in place; false (and the
  // reply untouched) when it has no standard envelope.
  static bool FixDestroyReplyTaskAttributes(const char* a_szTask, char* a_szReply, int* a_piCounter);

  // The envelope's id and reply fields are 20 digits wide: a number read
  // from another task is echoed whole, beyond what an int holds.
  void WriteIdField(unsigned long a_u64TaskId);
  void WriteReplyField(unsigned long a_u64ReplyId);

 private:
  // Writing primitives shared by the builder's sources.
  bool CheckBody();
  void SetError(const char* a_szMessage);
  char* Reserve(unsigned long a_u64Count, const char* a_szOverflowMessage);
  void Commit(unsigned long a_u64Count);
  bool WriteTagLine(unsigned int a_u32Tabs, bool a_blClosing, const char* a_szName);
  void WriteField(unsigned long a_u64Position, unsigned long a_u64Value);
  // a_u64PlainLength: the plain value's length when the caller knows it,
  // else all bits set.
  // a_blFirstLevel: also where no element is open (depth 0).
  void WriteArgument(const char* a_szName, const char* a_szValue, bool a_blCdata, bool a_blInline,
                     unsigned long a_u64PlainLength = ~0UL, bool a_blFirstLevel = false);
  void WriteNumberArgument(const char* a_szName, long long a_i64Value, bool a_blInline);
  // The quick road of a plain argument; false when it must take the general one.
  bool AppendPlainArgument(const char* a_szName, const char* a_szValue, bool a_blInline);
  void PassThroughLine(const char* a_szText, unsigned long a_u64Length);
  void DropTrailingTab();

  COsXmlTaskImpl* m_posxmltaskimpl;
};

#endif
