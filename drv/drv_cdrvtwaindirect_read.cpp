// Reading a task into its tree: each node to its end before the next,
// with the check of the keys around it, and the exception words settled
// once the whole task is known.
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "os/os_coslog.h"

namespace {

const unsigned int kWordSize = 128;
const unsigned int kNameSize = 256;
const unsigned int kAsReadNameSize = 64;
const unsigned int kValueSize = 1024;

const char kPlaceholderStream[] = "@nextStreamOrIgnore";

// The tree's words, in the order they are checked, with the levels at
// which each may stand and the line logged when it stands elsewhere.
struct TopologyWord {
  const char* szWord;
  const char* szAllowedAt[2];
  const char* szMessage;
};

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

void Child(char* a_szKey, size_t a_u64Size, const char* a_szParent, const char* a_szMember) {
  snprintf(a_szKey, a_u64Size, a_szParent[0] ? "%s.%s" : "%s%s", a_szParent, a_szMember);
}

void Element(char* a_szKey, size_t a_u64Size, const char* a_szParent, const char* a_szArray, int a_iIndex) {
  snprintf(a_szKey, a_u64Size, a_szParent[0] ? "%s.%s[%d]" : "%s%s[%d]", a_szParent, a_szArray, a_iIndex);
}

bool IsPlaceholder(const char* a_szException) { return !strcmp(a_szException, kPlaceholderStream); }

}  // namespace

bool CProcessSwordTask::Exists(const char* a_szKey, EPROPERTYTYPE* a_petype) {
  return m_posjson->Get(a_szKey, nullptr, 0, a_petype, false, nullptr);
}

// A member's text: a string without its quotes and escapes, or any other
// value as written (nothing for a string-only field that is not a string).
void CProcessSwordTask::ReadText(const char* a_szKey, char* a_szBuffer, unsigned int a_u32Size, bool a_blStringOnly) {
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  if (!m_posjson->Get(a_szKey, a_szBuffer, a_u32Size, &type, false, nullptr)) a_szBuffer[0] = 0;
  if (type == PROPERTY_TYPE_STRING)
    SwordJsonUnescape(a_szBuffer);
  else if (a_blStringOnly)
    a_szBuffer[0] = 0;
}

void CProcessSwordTask::ReadInherited(const char* a_szKey, char* a_szBuffer, unsigned int a_u32Size,
                                      const char* a_szParent) {
  ReadText(a_szKey, a_szBuffer, a_u32Size, true);
  if (!a_szBuffer[0]) snprintf(a_szBuffer, a_u32Size, "%s", a_szParent);
}

bool CProcessSwordTask::CheckTopology(CSwordAction* a_pswordaction, const char* a_szLevel, const char* a_szKey) {
  char key[kWordSize];
  char vendor[SWORD_TEXT_SIZE];
  Child(key, sizeof key, a_szKey, "vendor");
  m_posjson->Get(key, vendor, sizeof vendor, nullptr, false, nullptr);
  SwordJsonUnescape(vendor);
  if (GetGuidOwner(vendor) == SWORD_VENDOR_FOREIGN) return true;
  for (const TopologyWord& word : kTopologyWords) {
    if (AllowedAt(word, a_szLevel)) continue;
    Child(key, sizeof key, a_szKey, word.szWord);
    if (!Exists(key)) continue;
    if (word.szMessage)
      OSLOG(OS_LOG_ERROR, "%s", word.szMessage);
    else
      OSLOG(OS_LOG_ERROR, "topology violation: pixelFormat...<%s>", key);
    a_pswordaction->SetError("fail", key, "invalidTask", -1, false);
    a_pswordaction->SetStatus(SWORD_STATUS_FAIL);
    return false;
  }
  return true;
}

// An array of the tree that is there but is not an array is the action's
// invalidTask error.
bool CProcessSwordTask::CheckArray(CSwordAction* a_pswordaction, const char* a_szKey, const char* a_szMessage) {
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  if (!Exists(a_szKey, &type) || type == PROPERTY_TYPE_ARRAY) return true;
  OSLOG(OS_LOG_ERROR, a_szMessage, "Deserialize");
  a_pswordaction->SetError("fail", a_szKey, "invalidTask", -1, false);
  a_pswordaction->SetStatus(SWORD_STATUS_FAIL);
  return false;
}

bool CProcessSwordTask::Accept(CSwordAction* a_pswordaction, SwordNode* a_pnode, const char* a_szLevel,
                               const char* a_szParentKey, const char* a_szChildLevel) {
  if (!CheckTopology(a_pswordaction, a_szLevel, a_szParentKey) ||
      !CheckTopology(a_pswordaction, a_szChildLevel, a_pnode->szJsonKey))
    return false;
  a_pnode->estatus = SWORD_STATUS_PARSED;
  return true;
}

bool CProcessSwordTask::ReadValues(CSwordAction* a_pswordaction, CSwordAttribute* a_pswordattribute) {
  const char* parent = a_pswordattribute->Node().szJsonKey;
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "values");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: values isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "values", i);
    if (!Exists(key)) return true;
    char value[kValueSize], exception[kWordSize], vendor[kWordSize];
    Child(field, sizeof field, key, "value");
    ReadText(field, value, sizeof value, false);
    Child(field, sizeof field, key, "exception");
    ReadInherited(field, exception, sizeof exception, a_pswordattribute->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadInherited(field, vendor, sizeof vendor, a_pswordattribute->Node().szVendor);
    CSwordValue* node = a_pswordattribute->AppendValue(key, value, exception, vendor);
    if (node && !Accept(a_pswordaction, &node->Node(), "values", parent, "value")) return false;
  }
}

bool CProcessSwordTask::ReadAttributes(CSwordAction* a_pswordaction, CSwordPixelFormat* a_pswordpixelformat) {
  const char* parent = a_pswordpixelformat->Node().szJsonKey;
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "attributes");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: attributes isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "attributes", i);
    if (!Exists(key)) return true;
    char attribute[kWordSize], exception[kWordSize], vendor[kWordSize];
    Child(field, sizeof field, key, "attribute");
    ReadText(field, attribute, sizeof attribute, true);
    Child(field, sizeof field, key, "exception");
    ReadInherited(field, exception, sizeof exception, a_pswordpixelformat->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadInherited(field, vendor, sizeof vendor, a_pswordpixelformat->Node().szVendor);
    CSwordAttribute* node = a_pswordpixelformat->AddAttribute(key, attribute, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "attributes", parent, "attribute") ||
        !ReadValues(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadPixelFormats(CSwordAction* a_pswordaction, CSwordSource* a_pswordsource) {
  const char* parent = a_pswordsource->Node().szJsonKey;
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "pixelFormats");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: pixelFormats isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "pixelFormats", i);
    if (!Exists(key)) return true;
    char word[kWordSize], exception[kWordSize], vendor[kWordSize], name[kAsReadNameSize];
    Child(field, sizeof field, key, "pixelFormat");
    ReadText(field, word, sizeof word, true);
    Child(field, sizeof field, key, "exception");
    ReadInherited(field, exception, sizeof exception, a_pswordsource->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadInherited(field, vendor, sizeof vendor, a_pswordsource->Node().szVendor);
    Child(field, sizeof field, key, "name");
    ReadText(field, name, sizeof name, false);
    CSwordPixelFormat* node = a_pswordsource->AppendPixelFormat(key, name, word, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "pixelFormats", parent, "pixelFormat") ||
        !ReadAttributes(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadSources(CSwordAction* a_pswordaction, CSwordStream* a_pswordstream) {
  const char* parent = a_pswordstream->Node().szJsonKey;
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "sources");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: sources isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "sources", i);
    if (!Exists(key)) return true;
    char word[kWordSize], exception[kWordSize], vendor[kWordSize], name[kAsReadNameSize];
    Child(field, sizeof field, key, "source");
    ReadText(field, word, sizeof word, true);
    Child(field, sizeof field, key, "exception");
    ReadInherited(field, exception, sizeof exception, a_pswordstream->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadInherited(field, vendor, sizeof vendor, a_pswordstream->Node().szVendor);
    Child(field, sizeof field, key, "name");
    ReadText(field, name, sizeof name, false);
    CSwordSource* node = a_pswordstream->AppendSource(key, name, word, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "sources", parent, "source") ||
        !ReadPixelFormats(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadStreams(CSwordAction* a_pswordaction) {
  const char* parent = a_pswordaction->GetJsonKey();
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "streams");
  if (!CheckArray(a_pswordaction, key, "%s: topology violation: streams isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "streams", i);
    if (!Exists(key)) return true;
    char name[kNameSize], exception[kWordSize], vendor[kWordSize];
    Child(field, sizeof field, key, "name");
    ReadText(field, name, sizeof name, true);
    Child(field, sizeof field, key, "exception");
    ReadInherited(field, exception, sizeof exception, a_pswordaction->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadInherited(field, vendor, sizeof vendor, a_pswordaction->GetVendor());
    CSwordStream* node = a_pswordaction->AppendStream(key, name, exception, vendor);
    if (!node) continue;
    if (!Accept(a_pswordaction, &node->Node(), "streams", parent, "stream") || !ReadSources(a_pswordaction, node))
      return false;
  }
}

bool CProcessSwordTask::ReadEncryptionProfiles(CSwordAction* a_pswordaction) {
  const char* parent = a_pswordaction->GetJsonKey();
  char key[SWORD_KEY_SIZE], field[SWORD_KEY_SIZE];
  Child(key, sizeof key, parent, "encryptionProfiles");
  if (!CheckArray(a_pswordaction, key, "topology violation: encryptionProfiles isn't an array")) return false;
  for (int i = 0;; ++i) {
    Element(key, sizeof key, parent, "encryptionProfiles", i);
    EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
    if (!Exists(key, &type) || type != PROPERTY_TYPE_OBJECT) return true;
    char exception[kWordSize], vendor[kWordSize], name[kWordSize], profile[kWordSize];
    Child(field, sizeof field, key, "exception");
    ReadText(field, exception, sizeof exception, false);
    if (!exception[0]) snprintf(exception, sizeof exception, "%s", a_pswordaction->GetException());
    Child(field, sizeof field, key, "vendor");
    ReadText(field, vendor, sizeof vendor, false);
    if (!vendor[0]) snprintf(vendor, sizeof vendor, "%s", a_pswordaction->GetVendor());
    Child(field, sizeof field, key, "name");
    ReadText(field, name, sizeof name, false);
    Child(field, sizeof field, key, "profile");
    ReadText(field, profile, sizeof profile, false);
    CSwordEncryptionProfile* node = a_pswordaction->AppendEncryptionProfile(key, name, exception, vendor, profile);
    if (!node) continue;
    if (!CheckTopology(a_pswordaction, "encryptionProfiles", a_pswordaction->GetAction())) return false;
    node->SetStatus(SWORD_STATUS_PARSED);
  }
}

bool CProcessSwordTask::ReadAction(const char* a_szKey) {
  char word[kWordSize], exception[kWordSize], vendor[kWordSize], field[SWORD_KEY_SIZE];
  Child(field, sizeof field, a_szKey, "action");
  ReadText(field, word, sizeof word, true);
  Child(field, sizeof field, a_szKey, "exception");
  ReadText(field, exception, sizeof exception, true);
  Child(field, sizeof field, a_szKey, "vendor");
  ReadText(field, vendor, sizeof vendor, true);
  CSwordAction* action = m_pswordtask->AppendAction(a_szKey, word, exception, vendor);
  if (!action) return true;
  if (!Accept(action, &action->Node(), "actions", "", "action")) return false;
  if (!strcmp(action->GetAction(), "encryptionReport")) return true;
  if (!strcmp(action->GetAction(), "encryptionProfiles")) return ReadEncryptionProfiles(action);
  return ReadStreams(action);
}

// The placeholders take their word now that it is known what follows each
// action and each stream.
void CProcessSwordTask::ResolveExceptions() {
  for (CSwordAction* action = m_pswordtask->GetFirstAction(); action; action = action->GetNext()) {
    if (!strcmp(action->GetException(), "@nextActionOrIgnore"))
      action->SetException(action->GetNext() ? "nextAction" : "ignore");
    for (CSwordStream* stream = action->GetFirstStream(); stream; stream = stream->GetNext()) {
      const char* word = stream->GetNext() ? "nextStream" : "ignore";
      if (IsPlaceholder(stream->GetException())) stream->SetException(word);
      for (CSwordSource* source = stream->GetFirstSource(); source; source = source->GetNext()) {
        if (IsPlaceholder(source->GetException())) source->SetException(word);
        for (CSwordPixelFormat* pf = source->GetFirstPixelFormat(); pf; pf = pf->GetNext()) {
          if (IsPlaceholder(pf->GetException())) pf->SetException(word);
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

bool CProcessSwordTask::Deserialize(const char* a_szTask, const char* a_szScannerVendor, COsJson* a_posjson) {
  m_posjson = a_posjson;
  if (!GetDatabase() || !m_pswordtaskresponse) {
    OSLOG(OS_LOG_PROGRAM, "td> no database or reply writer...");
    return false;
  }
  unsigned int offset = 0;
  if (!a_posjson || !a_szTask || !a_posjson->Load(a_szTask, &offset, true)) {
    OSLOG(OS_LOG_ERROR, "%s: Load failed...", "Deserialize");
    m_pswordtaskresponse->SetError("fail", "", "invalidJson", offset, true);
    m_pswordtaskresponse->BuildLexiconTaskReply();
    return false;
  }
  SetGuidScanner(a_szScannerVendor);
  if (!NewTask()) {
    m_pswordtaskresponse->SetError("fail", "", "nomemory", -1, true);
    m_pswordtaskresponse->BuildLexiconTaskReply();
    return false;
  }
  EPROPERTYTYPE type = PROPERTY_TYPE_UNDEFINED;
  if (Exists("actions", &type) && type != PROPERTY_TYPE_ARRAY) {
    OSLOG(OS_LOG_ERROR, "%s: topology violation: actions isn't an array", "Deserialize");
    m_pswordtaskresponse->SetError("fail", "actions", "invalidTask", -1, true);
    Publish();
    return false;
  }
  char key[SWORD_KEY_SIZE];
  for (int i = 0;; ++i) {
    Element(key, sizeof key, "", "actions", i);
    if (!Exists(key)) break;
    if (!ReadAction(key)) {
      Publish();
      return false;
    }
  }
  ResolveExceptions();
  return true;
}
