// The commands one host task names, read from its parsed elements.
#include "drv/drv_cdrvtaskcommands.h"

#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosxml.h"

namespace {

// The names after the state machine's own, in EDRVTASKCOMMAND order.
const char* const kExtraNames[] = {"ecdocustomlearnvariability",
                                   "getconsumablemeters",
                                   "resetconsumablemeter",
                                   "setconsumablemeter",
                                   "rename",
                                   "setmany",
                                   "resourcelock",
                                   "resourceunlock"};
// The constructor below indexes this array by command number less DRV_COMMAND_LAST, so a command
// added to the enum without its name here would read past the end.
static_assert(sizeof kExtraNames / sizeof kExtraNames[0] == DRV_TASKCOMMAND_LAST - DRV_COMMAND_LAST,
              "one name per command after the state machine's");
static_assert(DRV_TASKCOMMAND_LAST <= 64, "the commands are kept as bits of one word");

// The content of the child element of that name, when it fits the buffer.
bool ChildContent(COsXml* a_posxml, const char* a_szChild, char* a_szContent, int a_iSize) {
  // The caller is walking siblings with this same cursor. The push here and the pop below bring it
  // back to the command element, or the walk would go on among that element's children.
  if (a_posxml->NodePush() != OS_STS_SUCCESS) return false;
  bool found = false;
  // The step to the next sibling still runs after a match, before the condition ends the loop, so
  // the cursor is already past the child found. NodePop makes that harmless.
  for (EOSSTS sts = a_posxml->NodeChild(); sts == OS_STS_SUCCESS && !found; sts = a_posxml->NodeSibling()) {
    char name[32];
    // A child of the right name whose content cannot be read does not count as found, and the
    // search goes on to a later child of that name.
    found = a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, a_szChild) == 0 &&
            a_posxml->NodeGetContent(a_szContent, a_iSize) == OS_STS_SUCCESS;
  }
  a_posxml->NodePop();
  return found;
}

}  // namespace

namespace {

// Every command's element name and its length: the state machine's texts
// without their brackets, then the names above.  Built once at load.
struct CommandNames {
  // Indexed by command number. The entry of DRV_COMMAND_NONE stays empty, as the loops start after
  // it.
  char asz[DRV_TASKCOMMAND_LAST][32] = {};
  size_t au32Length[DRV_TASKCOMMAND_LAST] = {};
  CommandNames() {
    for (int command = DRV_COMMAND_NONE + 1; command < DRV_COMMAND_LAST; ++command) {
      const char* text = s_adrvcommand[command].szCommand;
      // Two characters less than the whole, from the second one on: a bracketed "get" is 5
      // characters long, so 3 are copied and "get" is kept.
      snprintf(asz[command], sizeof asz[command], "%.*s", (int)strlen(text) - 2, text + 1);
    }
    for (int command = DRV_COMMAND_LAST; command < DRV_TASKCOMMAND_LAST; ++command)
      snprintf(asz[command], sizeof asz[command], "%s", kExtraNames[command - DRV_COMMAND_LAST]);
    for (int command = DRV_COMMAND_NONE + 1; command < DRV_TASKCOMMAND_LAST; ++command)
      au32Length[command] = strlen(asz[command]);
  }
};

const CommandNames s_names;

}  // namespace

const char* CDrvTaskCommands::Name(int a_iCommand) {
  // The bounds are exclusive at both ends: DRV_COMMAND_NONE has no name and yields null like any
  // number out of range.
  if (a_iCommand <= DRV_COMMAND_NONE || a_iCommand >= DRV_TASKCOMMAND_LAST) return nullptr;
  return s_names.asz[a_iCommand];
}

void CDrvTaskCommands::Clear() {
  m_u64Commands = 0;
  m_walk.Clear();
  m_blExportStatus = false;
  m_blEventListPoll = false;
}

bool CDrvTaskCommands::Has(int a_iCommand) const {
  // The range is tested before the shift, since shifting a 64-bit word by a negative count or by
  // 64 and more is undefined.
  return a_iCommand > DRV_COMMAND_NONE && a_iCommand < DRV_TASKCOMMAND_LAST &&
         (m_u64Commands >> a_iCommand & 1) != 0;
}

EOSSTS CDrvTaskCommands::Parse(const char* a_szTask) {
  // Cleared ahead of the checks, so that a failed parse does not leave the commands of an earlier
  // task behind.
  Clear();
  if (!a_szTask) return OS_STS_PARSE;
  COsXml xml;
  if (xml.DocumentLoad(a_szTask) != OS_STS_SUCCESS) return OS_STS_PARSE;
  return Read(&xml);
}

EOSSTS CDrvTaskCommands::Read(COsXml* a_posxml) {
  Clear();
  // ReadCommand runs while the cursor stands on the visited element, which it needs to look up the
  // element's children.
  return VisitCommands(a_posxml, [&](const char* a_szName) { ReadCommand(a_posxml, a_szName); });
}

// The name need not end in a zero: Scan passes a pointer into the middle of the task's text.
// Comparing lengths first rules out mere prefixes and keeps memcmp within the 32 bytes of an
// entry.
int CDrvTaskCommands::CommandOf(const char* a_szName, size_t a_u32Length) {
  for (int command = DRV_COMMAND_NONE + 1; command < DRV_TASKCOMMAND_LAST; ++command)
    if (s_names.au32Length[command] == a_u32Length && memcmp(s_names.asz[command], a_szName, a_u32Length) == 0)
      return command;
  return DRV_COMMAND_NONE;
}

int CDrvTaskCommands::FirstOf(int a_iFirst, int a_iLast) const {
  // With these limits a_iFirst is at most 63, which the shift below relies on.
  if (a_iFirst < 0 || a_iLast > 64 || a_iFirst >= a_iLast) return DRV_COMMAND_NONE;
  uint64_t mask = m_u64Commands >> a_iFirst;
  // From 3 up to 6 the word is shifted by 3 and masked with 7, leaving commands 3, 4 and 5; if
  // only 5 is named, bit 2 is the lowest and 3 + 2 gives 5. The full width of 64 needs no mask,
  // and shifting by 64 would be undefined.
  if (a_iLast - a_iFirst < 64) mask &= (uint64_t(1) << (a_iLast - a_iFirst)) - 1;
  // __builtin_ctzll has no defined result for zero, hence the test.
  return mask ? a_iFirst + __builtin_ctzll(mask) : DRV_COMMAND_NONE;
}

int CDrvTaskCommands::CommandOf(const char* a_szName) { return a_szName ? CommandOf(a_szName, strlen(a_szName)) : 0; }

EDRVCOMMAND CDrvTaskCommands::StateCommand(int a_iCommand) {
  if (a_iCommand == DRV_TASKCOMMAND_SETMANY) return DRV_COMMAND_SET;
  return a_iCommand > DRV_COMMAND_NONE && a_iCommand < DRV_COMMAND_LAST ? (EDRVCOMMAND)a_iCommand : DRV_COMMAND_NONE;
}

// Both roads end here, the parsed document and the plain scan, so they agree on bits and walk. A
// bit tells only that a command occurs; order and repetition live in the walk.
void CDrvTaskCommands::NameCommand(int a_iCommand) {
  if (a_iCommand == DRV_COMMAND_NONE) return;
  // A <setmany> holds <set> elements and is taken for one.
  const EDRVCOMMAND known = StateCommand(a_iCommand);
  m_u64Commands |= uint64_t(1) << a_iCommand;
  // The grammar's other commands are not the state machine's: they move no walk.
  if (known == DRV_COMMAND_NONE) return;
  // Adds a second bit only for a setmany; for the machine's own commands it is the bit just set.
  m_u64Commands |= uint64_t(1) << known;
  m_walk.Step(known);
}

void CDrvTaskCommands::ReadCommand(COsXml* a_posxml, const char* a_szName) {
  const int command = CommandOf(a_szName, strlen(a_szName));
  NameCommand(command);
  char content[128];
  // The command is tested first, so that children are searched only for an export. The flag is not
  // reset by a later export: one asking for the status is enough.
  if (command == DRV_COMMAND_EXPORT && ChildContent(a_posxml, "action", content, sizeof content) &&
      strncmp(content, "status", 6) == 0)
    m_blExportStatus = true;
  // Here the whole content must match, where the export's action needs only the beginning.
  if (command == DRV_COMMAND_GET && ChildContent(a_posxml, "id", content, sizeof content) &&
      strcmp(content, "eventlist") == 0)
    m_blEventListPoll = true;
}

namespace {

bool IsTagSpace(char a_c) { return a_c == ' ' || a_c == '\t' || a_c == '\r' || a_c == '\n'; }

// Past the '>' that ends the tag opening at a_szTag ('<'), quoted attribute
// values skipped; null when the text ends first.
const char* EndOfTag(const char* a_szTag, bool* a_pblSelfClosing) {
  // Holds the quote character that opened the value, so that the other kind, or a '>' inside the
  // value, is passed over as plain text.
  char quote = 0;
  for (const char* p = a_szTag + 1; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"') {
      quote = *p;
    } else if (*p == '>') {
      *a_pblSelfClosing = p[-1] == '/';
      return p + 1;
    }
  }
  // The self-closing flag is left untouched in this case.
  return nullptr;
}

}  // namespace

EOSSTS CDrvTaskCommands::ScanNames(const char* a_szTask, NameVisitor a_pfnVisit, void* a_pvArg) {
  if (!a_szTask) return OS_STS_PARSE;
  const char* p = a_szTask;
  while (IsTagSpace(*p)) ++p;
  // The character after the word is checked so that an element such as "tasks" is not taken for
  // the root. A text that opens with anything else succeeds without a visit.
  if (strncmp(p, "<task", 5) != 0 || (p[5] != '>' && p[5] != '/' && !IsTagSpace(p[5]))) return OS_STS_SUCCESS;
  bool selfClosing = false;
  // Depth counts the open elements. With a get (self-closing) and a set holding one child below
  // the task, it goes 1, stays 1 at the get, 2 inside the set, 1 after it and 0 at the task's end,
  // where the scan stops.
  for (int depth = (p = EndOfTag(p, &selfClosing)) && !selfClosing ? 1 : 0; depth > 0;) {
    const char* tag = strchr(p, '<');
    // Jumped over as a whole, since a '<' within the section would otherwise be taken for a tag
    // and upset the depth.
    if (tag && strncmp(tag, "<![CDATA[", 9) == 0) {
      const char* end = strstr(tag + 9, "]]>");
      p = end ? end + 3 : nullptr;
    } else {
      p = tag ? EndOfTag(tag, &selfClosing) : nullptr;
    }
    // The text ran out with an element still open. Past this line tag is not null either, because
    // a null tag makes p null.
    if (!p) return OS_STS_PARSE;
    // Also reached after a CDATA section, which neither opens nor closes a level.
    if (tag[1] == '!') continue;
    if (tag[1] == '/') {
      --depth;
      continue;
    }
    // Visited before the depth is raised, so 1 means a direct child of the task. The name ends at
    // white space, '/' or '>' and is passed by length, as nothing terminates it in the text.
    if (depth == 1) a_pfnVisit(tag + 1, strcspn(tag + 1, " \t\r\n/>"), a_pvArg);
    if (!selfClosing) ++depth;
  }
  // A null p here comes from the root's own tag, which never ended; a self-closing root leaves p
  // set and succeeds.
  return p ? OS_STS_SUCCESS : OS_STS_PARSE;
}

EOSSTS CDrvTaskCommands::Scan(const char* a_szTask) {
  Clear();
  // ScanNames takes a plain function pointer, which only a lambda without captures converts to, so
  // the object travels in the argument.
  const EOSSTS sts = ScanNames(
      a_szTask,
      [](const char* a_szName, size_t a_u32Length, void* a_pvSelf) {
        static_cast<CDrvTaskCommands*>(a_pvSelf)->NameCommand(CommandOf(a_szName, a_u32Length));
      },
      this);
  // A text that ends inside the task names no command.
  if (sts != OS_STS_SUCCESS) Clear();
  return sts;
}
