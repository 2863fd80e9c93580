// Reading a task into its tree: each node to its end before the next,
// with the check of the keys around it, and the exception words settled
// once the whole task is known.
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_coslog.h"

namespace {

// Room for the short words: exceptions, vendors, and the names of sources, formats, attributes and
// actions.
const unsigned int kWordSize = 128;
const unsigned int kNameSize = 256;
// For the names of sources and pixel formats, which are read whatever their JSON type, so a number
// is kept as written.
const unsigned int kAsReadNameSize = 64;
const unsigned int kValueSize = 1024;
// Room for the text Element keeps of one array element. When the read into it does not succeed,
// MayHold can rule nothing out and each member is looked up in the document.
const unsigned int kElementRoom = 512;

// Children inherit it from their stream while reading, so it can stand on nodes at each level
// below until ResolveExceptions replaces it.
const char kPlaceholderStream[] = "@nextStreamOrIgnore";

// The tree's words, in the order they are checked, with the levels at
// which each may stand and the line logged when it stands elsewhere.
struct TopologyWord {
  // The second level is null when a word has just one. A null message makes CheckTopology log the
  // offending key instead.
  const char* szWord;
  const char* szAllowedAt[2];
  const char* szMessage;
};

// The order matters twice: a row's position is its bit in AllowedMask, and when several words are
// misplaced the first row found is the one reported. A new row must keep the count within the bits
// of an unsigned int.
const TopologyWord kTopologyWords[] = {
    {"actions", {"actions", nullptr}, "topology violation: actions"},
    {"action", {"action", "streams"}, "topology violation: action"},
    {"streams", {"streams", "action"}, "topology violation: streams"},
    {"stream", {"stream", "sources"}, "topology violation: stream"},
    {"sources", {"sources", "stream"}, "topology violation: sources"},
    {"source", {"source", "pixelFormats"}, "topology violation: source"},
    {"pixelFormats", {"pixelFormats", "source"}, "topology violation: pixelFormats"},
    {"pixelFormat", {"pixelFormat", "attributes"}, nullptr},
    {"attributes", {"attributes", "pixelFormat"}, "topology violation: attributes"},
    {"attribute", {"attribute", "values"}, "topology violation: attribute"},
    {"values", {"values", "attribute"}, "topology violation: values"},
    {"value", {"value", nullptr}, "topology violation: value"},
};

bool AllowedAt(const TopologyWord& a_word, const char* a_szLevel) {
  for (const char* level : a_word.szAllowedAt)
    if (level && !strcmp(level, a_szLevel)) return true;
  return false;
}

// The words allowed at a level, as bits in the order of the table.
unsigned int AllowedMask(const char* a_szLevel) {
  // For "streams" the rows action (bit 1) and streams (bit 2) match, giving 6. The level "action"
  // gives 6 as well, and this is what lets CheckTopology recognise an object it has already
  // checked under the other name.
  unsigned int mask = 0;
  for (size_t i = 0; i < sizeof kTopologyWords / sizeof kTopologyWords[0]; ++i)
    if (AllowedAt(kTopologyWords[i], a_szLevel)) mask |= 1u << i;
  return mask;
}

// Keys are written by hand: they are made for every member read.
char* Put(char* a_pOut, const char* a_pEnd, const char* a_szText) {
  while (*a_szText && a_pOut < a_pEnd) *a_pOut++ = *a_szText++;
  // No terminator is written; the caller puts it at the returned position.
  return a_pOut;
}

// Joins parent and member with a dot, and leaves out the dot when the parent is empty. The last
// byte is held back for the terminator, so a key that is too long is cut. With an empty parent
// this is also a plain bounded copy, and ReadInherited uses it that way.
void MemberKey(char* a_szKey, size_t a_u64Size, const char* a_szParent, const char* a_szMember) {
  char* end = a_szKey + a_u64Size - 1;
  char* out = Put(a_szKey, end, a_szParent);
  if (a_szParent[0]) out = Put(out, end, ".");
  *Put(out, end, a_szMember) = 0;
}

// Parent "actions[0]", array "streams" and index 2 give "actions[0].streams[2]".
void ElementKey(char* a_szKey, size_t a_u64Size, const char* a_szParent, const char* a_szArray, int a_iIndex) {
  char index[16];
  snprintf(index, sizeof index, "[%d]", a_iIndex);
  MemberKey(a_szKey, a_u64Size, a_szParent, a_szArray);
  size_t length = strlen(a_szKey);
  Put(a_szKey + length, a_szKey + a_u64Size - 1, index)[0] = 0;
}

bool IsPlaceholder(const char* a_szException) { return !strcmp(a_szException, kPlaceholderStream); }

}  // namespace

// A caller that wants the type goes to the document; one that asks about presence alone can be
// answered from the element Element remembers.
bool CProcessSwordTask::Exists(const char* a_szKey, EPROPERTYTYPE* a_petype) {
  if (!a_petype) return Element(a_szKey, false);
  return m_posjson->Get(a_szKey, nullptr, 0, a_petype, false, nullptr);
}

// Remembers a single element: its key, whether it exists and, if asked for, its text. The array
// loops read an element once and then query its members, so those queries find it here. Asking
// about another key replaces what was held.
bool CProcessSwordTask::Element(const char* a_szKey, bool a_blRead) {
  // An entry made without text can answer a question about presence, but not one that needs the
  // text.
  if (m_elementkey == a_szKey && (m_blElementRead || !a_blRead)) return m_blElement;
  m_elementkey = a_szKey;
  m_blElementRead = false;
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  if (a_blRead) {
    m_elementtext.resize(kElementRoom);
    m_blElementRead = m_posjson->Get(a_szKey, &m_elementtext[0], kElementRoom, &type, false, nullptr);
    // Trims the string to what was read; a failed read leaves it empty, with m_blElementRead
    // false.
    m_elementtext.resize(m_blElementRead ? strlen(m_elementtext.c_str()) : 0);
  } else {
    m_posjson->Get(a_szKey, nullptr, 0, &type, false, nullptr);
  }
  // Even when its text could not be read, an element counts as present if the document reported a
  // type for it.
  m_blElement = m_blElementRead || type != PROPERTY_TYPE_UNDEFINED;
  return m_blElement;
}

// A cheap filter ahead of a document lookup. False means the element's text is held and the name
// occurs nowhere in it. True promises nothing: looking for "value" also succeeds on "values", or
// on a word inside some string, so the caller still has to look the member up.
bool CProcessSwordTask::MayHold(const char* a_szKey, const char* a_szName) {
  return !Element(a_szKey, false) || !m_blElementRead || m_elementtext.find(a_szName) != std::string::npos;
}

// A member's text: a string without its quotes and escapes, or any other
// value as written (nothing for a string-only field that is not a string).
void CProcessSwordTask::ReadText(const char* a_szKey, char* a_szBuffer, unsigned int a_u32Size, bool a_blStringOnly) {
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  // The type is examined even after a failed read, but the buffer is then already empty.
  if (!m_posjson->Get(a_szKey, a_szBuffer, a_u32Size, &type, false, nullptr)) a_szBuffer[0] = 0;
  if (type == PROPERTY_TYPE_STRING)
    SwordJsonUnescape(a_szBuffer);
  else if (a_blStringOnly)
    a_szBuffer[0] = 0;
}

void CProcessSwordTask::ReadMember(const char* a_szKey, const char* a_szMember, char* a_szBuffer,
                                   unsigned int a_u32Size, bool a_blStringOnly) {
  // Emptied first, so that a member ruled out by MayHold reads as an empty text.
  a_szBuffer[0] = 0;
  if (!MayHold(a_szKey, a_szMember)) return;
  char field[SWORD_KEY_SIZE];
  MemberKey(field, sizeof field, a_szKey, a_szMember);
  ReadText(field, a_szBuffer, a_u32Size, a_blStringOnly);
}

void CProcessSwordTask::ReadInherited(const char* a_szKey, const char* a_szMember, char* a_szBuffer,
                                      unsigned int a_u32Size, const char* a_szParent) {
  // String-only reading means that a member of another type, or an empty string, counts as missing
  // and takes the parent's text. The parent node must therefore hold its own text before its
  // children are read.
  ReadMember(a_szKey, a_szMember, a_szBuffer, a_u32Size, true);
  if (!a_szBuffer[0]) MemberKey(a_szBuffer, a_u32Size, "", a_szParent);
}

// Looks for words of the tree that stand in the wrong object. It returns false after recording an
// invalidTask error on the misplaced key and failing the action, and the readers above then stop.
// At level "stream", for instance, "stream" and "sources" may appear, while a "pixelFormats" there
// is a violation.
bool CProcessSwordTask::CheckTopology(CSwordAction* a_pswordaction, const char* a_szLevel, const char* a_szKey) {
  const unsigned int allowed = AllowedMask(a_szLevel);
  // The mask rather than the level name goes into the entry, for example "6|actions[0]". An action
  // accepted at level "action" is thus not searched again when each of its streams asks about it
  // at level "streams".
  const std::string checked = std::to_string(allowed) + "|" + a_szKey;
  if (m_checkedtopology.count(checked)) return true;
  char vendor[SWORD_TEXT_SIZE];
  ReadMember(a_szKey, "vendor", vendor, sizeof vendor, false);
  // Another vendor's object may use these words as it likes, so it passes without a search.
  if (GetGuidOwner(vendor) == SWORD_VENDOR_FOREIGN) return true;
  char key[SWORD_KEY_SIZE];
  for (size_t i = 0; i < sizeof kTopologyWords / sizeof kTopologyWords[0]; ++i) {
    const TopologyWord& word = kTopologyWords[i];
    if (allowed & (1u << i)) continue;
    // Spares a document lookup for each word that the element's text does not contain.
    if (!MayHold(a_szKey, word.szWord)) continue;
    MemberKey(key, sizeof key, a_szKey, word.szWord);
    if (!Exists(key)) continue;
    if (word.szMessage)
      OSLOG(OS_LOG_ERROR, "%s", word.szMessage);
    else
      OSLOG(OS_LOG_ERROR, "topology violation: pixelFormat...<%s>", key);
    a_pswordaction->SetError("fail", key, "invalidTask", -1, false);
    a_pswordaction->SetStatus(SWORD_STATUS_FAIL);
    return false;
  }
  // Recorded only after a complete pass, so a failed object is not taken for a checked one.
  m_checkedtopology.insert(checked);
  return true;
}

// An array of the tree that is there but is not an array is the action's
// invalidTask error.
bool CProcessSwordTask::CheckArray(CSwordAction* a_pswordaction, const char* a_szKey, const char* a_szMessage) {
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  // A missing array is accepted; the reader's loop then ends at index 0.
  if (!Exists(a_szKey, &type) || type == PROPERTY_TYPE_ARRAY) return true;
  OSLOG(OS_LOG_ERROR, a_szMessage, "Deserialize");
  a_pswordaction->SetError("fail", a_szKey, "invalidTask", -1, false);
  a_pswordaction->SetStatus(SWORD_STATUS_FAIL);
  return false;
}

// Checks both ends of a link: the object that holds the array, then the new node itself. For a
// first stream these are "streams" on actions[0] and "stream" on actions[0].streams[0]. The node
// becomes PARSED only if both pass.
bool CProcessSwordTask::Accept(CSwordAction* a_pswordaction, SwordNode* a_pnode, const char* a_szLevel,
                               const char* a_szParentKey, const char* a_szChildLevel) {
  if (!CheckTopology(a_pswordaction, a_szLevel, a_szParentKey) ||
      !CheckTopology(a_pswordaction, a_szChildLevel, a_pnode->szJsonKey))
    return false;
  a_pnode->estatus = SWORD_STATUS_PARSED;
  return true;
}

// The readers from here up to ReadStreams share one pattern: check the array, walk its indexes
// until one is absent, fill gaps from the parent node, append, accept, then descend. False means
// that a violation has been recorded and reading stops all the way up.
bool CProcessSwordTask::ReadValues(CSwordAction* a_pswordaction, CSwordAttribute* a_pswordattribute) {
  const char* parent = a_pswordattribute->Node().szJsonKey;
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "values");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: values isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "values", i);
    // Values and attributes are read with their text, so members they lack are skipped without a
    // lookup. The levels above ask just for presence, as their text spans everything beneath them.
    if (!Element(key, true)) return true;
    char value[kValueSize], exception[kWordSize], vendor[kWordSize];
    // Any JSON type is taken: 300 arrives as "300", and a string arrives without its escapes.
    ReadMember(key, "value", value, sizeof value, false);
    ReadInherited(key, "exception", exception, sizeof exception, a_pswordattribute->GetException());
    ReadInherited(key, "vendor", vendor, sizeof vendor, a_pswordattribute->Node().szVendor);
    CSwordValue* node = a_pswordattribute->AppendValue(key, value, exception, vendor);
    // A value that was not kept has nothing to accept; the loop goes on with the next index.
    if (node && !Accept(a_pswordaction, &node->Node(), "values", parent, "value")) return false;
  }
}

bool CProcessSwordTask::ReadAttributes(CSwordAction* a_pswordaction, CSwordPixelFormat* a_pswordpixelformat) {
  const char* parent = a_pswordpixelformat->Node().szJsonKey;
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "attributes");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: attributes isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "attributes", i);
    if (!Element(key, true)) return true;
    char attribute[kWordSize], exception[kWordSize], vendor[kWordSize];
    ReadMember(key, "attribute", attribute, sizeof attribute, true);
    ReadInherited(key, "exception", exception, sizeof exception, a_pswordpixelformat->GetException());
    ReadInherited(key, "vendor", vendor, sizeof vendor, a_pswordpixelformat->Node().szVendor);
    CSwordAttribute* node = a_pswordpixelformat->AddAttribute(key, attribute, exception, vendor);
    // An attribute that was dropped has no node to hang values on, so its values stay unread.
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "attributes", parent, "attribute") ||
        !ReadValues(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadPixelFormats(CSwordAction* a_pswordaction, CSwordSource* a_pswordsource) {
  const char* parent = a_pswordsource->Node().szJsonKey;
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "pixelFormats");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: pixelFormats isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "pixelFormats", i);
    if (!Exists(key)) return true;
    char word[kWordSize], exception[kWordSize], vendor[kWordSize], name[kAsReadNameSize];
    ReadMember(key, "pixelFormat", word, sizeof word, true);
    // The source's word may itself be inherited from the stream or the action, so one exception at
    // the top reaches down to the values unless a level gives its own.
    ReadInherited(key, "exception", exception, sizeof exception, a_pswordsource->GetException());
    ReadInherited(key, "vendor", vendor, sizeof vendor, a_pswordsource->Node().szVendor);
    ReadMember(key, "name", name, sizeof name, false);
    CSwordPixelFormat* node = a_pswordsource->AppendPixelFormat(key, name, word, exception, vendor);
    // Skipping the element here leaves its whole subtree unread.
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "pixelFormats", parent, "pixelFormat") ||
        !ReadAttributes(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadSources(CSwordAction* a_pswordaction, CSwordStream* a_pswordstream) {
  const char* parent = a_pswordstream->Node().szJsonKey;
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "sources");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: sources isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "sources", i);
    if (!Exists(key)) return true;
    char word[kWordSize], exception[kWordSize], vendor[kWordSize], name[kAsReadNameSize];
    ReadMember(key, "source", word, sizeof word, true);
    ReadInherited(key, "exception", exception, sizeof exception, a_pswordstream->GetException());
    ReadInherited(key, "vendor", vendor, sizeof vendor, a_pswordstream->Node().szVendor);
    ReadMember(key, "name", name, sizeof name, false);
    CSwordSource* node = a_pswordstream->AppendSource(key, name, word, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "sources", parent, "source") ||
        !ReadPixelFormats(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadStreams(CSwordAction* a_pswordaction) {
  const char* parent = a_pswordaction->GetJsonKey();
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "streams");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: streams isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "streams", i);
    if (!Exists(key)) return true;
    char name[kNameSize], exception[kWordSize], vendor[kWordSize];
    // Unlike the names of sources and pixel formats, a stream's name must be a string; another
    // type reads as empty.
    ReadMember(key, "name", name, sizeof name, true);
    ReadInherited(key, "exception", exception, sizeof exception, a_pswordaction->GetException());
    ReadInherited(key, "vendor", vendor, sizeof vendor, a_pswordaction->GetVendor());
    CSwordStream* node = a_pswordaction->AppendStream(key, name, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "streams", parent, "stream") || !ReadSources(a_pswordaction, node))
      return false;
  }
}

// An encryption profile without its own exception or vendor takes the
// action's, whatever kind of value it gives.
bool CProcessSwordTask::ReadEncryptionProfiles(CSwordAction* a_pswordaction) {
  const char* parent = a_pswordaction->GetJsonKey();
  char key[SWORD_KEY_SIZE];
  MemberKey(key, sizeof key, parent, "encryptionProfiles");
  if (!CheckArray(a_pswordaction, key, "topology violation: encryptionProfiles isn't an array")) return false;
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, parent, "encryptionProfiles", i);
    EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
    // Stricter than the other loops: the first element that is not an object ends the list, even
    // if objects follow it.
    if (!Exists(key, &type) || type != PROPERTY_TYPE_OBJECT) return true;
    char exception[kWordSize], vendor[kWordSize], name[kWordSize], profile[kWordSize];
    ReadMember(key, "exception", exception, sizeof exception, false);
    // ReadInherited would discard a value that is not a string. Here it counts as the profile's
    // own, and only an empty text takes the action's.
    if (!exception[0]) MemberKey(exception, sizeof exception, "", a_pswordaction->GetException());
    ReadMember(key, "vendor", vendor, sizeof vendor, false);
    if (!vendor[0]) MemberKey(vendor, sizeof vendor, "", a_pswordaction->GetVendor());
    ReadMember(key, "name", name, sizeof name, false);
    ReadMember(key, "profile", profile, sizeof profile, false);
    CSwordEncryptionProfile* node = a_pswordaction->AppendEncryptionProfile(key, name, exception, vendor, profile);
    if (!node) continue;
    if (!CheckTopology(a_pswordaction, "encryptionProfiles", a_pswordaction->GetAction())) return false;
    node->SetStatus(SWORD_STATUS_PARSED);
  }
}

// Actions have no parent node, so a missing exception or vendor goes to AppendAction as an empty
// text.
bool CProcessSwordTask::ReadAction(const char* a_szKey) {
  char word[kWordSize], exception[kWordSize], vendor[kWordSize];
  ReadMember(a_szKey, "action", word, sizeof word, true);
  ReadMember(a_szKey, "exception", exception, sizeof exception, true);
  ReadMember(a_szKey, "vendor", vendor, sizeof vendor, true);
  CSwordAction* action = m_pswordtask->AppendAction(a_szKey, word, exception, vendor);
  // True lets Deserialize carry on with the next action; an action that was not appended is no
  // error at this point.
  if (!action) return true;
  // The empty parent key is the task itself, where "actions" is the one tree word allowed.
  if (!Accept(action, &action->Node(), "actions", "", "action")) return false;
  // Nothing below this action is read.
  if (!strcmp(action->GetAction(), "encryptionReport")) return true;
  if (!strcmp(action->GetAction(), "encryptionProfiles")) return ReadEncryptionProfiles(action);
  // Every other action word comes here, so streams are read without asking whether the word is
  // known.
  return ReadStreams(action);
}

// The placeholders take their word now that it is known what follows each
// action and each stream.
void CProcessSwordTask::ResolveExceptions() {
  for (CSwordAction* action = m_pswordtask->GetFirstAction(); action; action = action->GetNext()) {
    // Of two actions with the placeholder, the first gets "nextAction" and the last gets "ignore".
    if (!strcmp(action->GetException(), "@nextActionOrIgnore"))
      action->SetException(action->GetNext() ? "nextAction" : "ignore");
    for (CSwordStream* stream = action->GetFirstStream(); stream; stream = stream->GetNext()) {
      // Chosen once per stream and handed to every level below it. With two streams, placeholders
      // under the first become "nextStream" and those under the second "ignore", so a refusal does
      // not point to a stream that is not there.
      const char* word = stream->GetNext() ? "nextStream" : "ignore";
      if (IsPlaceholder(stream->GetException())) stream->SetException(word);
      for (CSwordSource* source = stream->GetFirstSource(); source; source = source->GetNext()) {
        if (IsPlaceholder(source->GetException())) source->SetException(word);
        for (CSwordPixelFormat* pf = source->GetFirstPixelFormat(); pf; pf = pf->GetNext()) {
          if (IsPlaceholder(pf->GetException())) pf->SetException(word);
          // The built-ins copied the pixel format's exception when they were made and are not in
          // the attribute list, so the loop after this one would miss them.
          for (int i = 0; i < CSwordPixelFormat::kBuiltInCount; ++i)
            if (pf->GetBuiltIn(i) && IsPlaceholder(pf->GetBuiltIn(i)->GetException()))
              pf->GetBuiltIn(i)->SetException(word);
          for (CSwordAttribute* attribute = pf->GetFirstAttribute(); attribute; attribute = attribute->GetNext()) {
            if (IsPlaceholder(attribute->GetException())) attribute->SetException(word);
            for (CSwordValue* value = attribute->GetFirstValue(); value; value = value->GetNext())
              if (IsPlaceholder(value->GetException())) value->SetException(word);
          }
        }
      }
    }
  }
}

// Loads the JSON, builds a new task and reads the actions one by one, then settles the exceptions.
// True means that the tree is ready for pass 1. On false an error has gone to the reply, except
// when the database or the reply writer itself is missing.
bool CProcessSwordTask::Deserialize(const char* a_szTask, const char* a_szScannerVendor, COsJson* a_posjson) {
  m_posjson = a_posjson;
  // Keys such as actions[0] recur in each task, so entries from an earlier one would wrongly pass
  // for checked.
  m_checkedtopology.clear();
  // Matches no key the reader builds, so the first question is not answered from the previous
  // document.
  m_elementkey = "\x01";
  // Tested first, because the failures after it are reported through the reply writer.
  if (!GetDatabase() || !m_pswordtaskresponse) {
    OSLOG(OS_LOG_PROGRAM, "td> no database or reply writer...");
    return false;
  }
  unsigned int offset = 0;
  // The task is only read, never edited: the document needs no edit list.
  if (!a_posjson || !a_szTask || !a_posjson->Load(a_szTask, &offset, false)) {
    OSLOG(OS_LOG_ERROR, "%s: Load failed...", "Deserialize");
    // The offset that Load filled in goes along with the error, to show where the text stopped
    // being JSON.
    m_pswordtaskresponse->SetError("fail", "", "invalidJson", offset, true);
    m_pswordtaskresponse->BuildLexiconTaskReply();
    return false;
  }
  // The driver's own identity, when the caller names none.
  SetGuidScanner(a_szScannerVendor && a_szScannerVendor[0] ? a_szScannerVendor : kTwainDirectVendorOwn);
  if (!NewTask()) {
    m_pswordtaskresponse->SetError("fail", "", "nomemory", -1, true);
    m_pswordtaskresponse->BuildLexiconTaskReply();
    return false;
  }
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  // A task without "actions" passes; the loop then finds no element and an empty tree is a
  // success.
  if (Exists("actions", &type) && type != PROPERTY_TYPE_ARRAY) {
    OSLOG(OS_LOG_ERROR, "%s: topology violation: actions isn't an array", "Deserialize");
    m_pswordtaskresponse->SetError("fail", "actions", "invalidTask", -1, true);
    Publish();
    return false;
  }
  char key[SWORD_KEY_SIZE];
  for (int i = 0;; ++i) {
    ElementKey(key, sizeof key, "", "actions", i);
    if (!Exists(key)) break;
    // The first action with a violation ends the reading. The actions after it are not looked at,
    // and the placeholders stay unresolved.
    if (!ReadAction(key)) {
      Publish();
      return false;
    }
  }
  // Has to wait for the whole loop: until the last action is read, GetNext() cannot tell whether
  // another one follows.
  ResolveExceptions();
  return true;
}
