// The host's event list over sequences of driver events decoded from
// arbitrary bytes: events of every kind and of unknown numbers, with values
// of any bytes up to the slot's size and past it (PnP lists among them),
// queued up to and past the table's 32 slots, the skipping and image flags
// switched, and polls answered into a builder of the driver's event-reply
// size, interleaved.  After every poll the reply must be one XML document
// and the table must keep its rule, which a model of the table checks:
//   - a store answers fail for an unknown kind and stores nothing; while
//     skipping, an event other than a button, online, offline or GUI button
//     is answered success and not stored; so is an image-available event
//     while those are not allowed; a store into a full table answers fail
//     and empties it; any other store is answered success and queued last;
//   - a poll of an empty table answers fail with a "fail" reply; any other
//     lists at least one event;
//   - a poll lists the queued events in order, each once, with its kind's
//     word and its value as stored (cut to the slot, characters XML does not
//     take replaced; a PnP list as the relay reads it, after an empty
//     value), except image-available events while a device-offline event is
//     anywhere in the table: those are taken without an item;
//   - no event is dropped for its item's size: the items' builder holds
//     whatever a slot makes;
//   - a poll stops only before an item that would have left less than the
//     list's end room (256 bytes) in the reply, and that item heads the next
//     poll; every event is listed until the table is empty.
// A broken rule stops the run with the rule, the steps up to it and the
// reply.
//
// The body is a bare one, without database, facade or driver and never
// opened: cheap to make for every input, it has no report inquiry, no
// event object and no model folder (no configuration is loaded), so the
// inquiry after an open completion and the event set again for a poll that
// left events are the driver-event unit tests' to check.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dev/dev_cdevimpl.h"
#include "dev/dev_types.h"
#include "os/os_cosxml_chars.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const size_t kSlots = 32;
const size_t kSlotText = 4095;
// The room a list keeps for its end behind its last item.
const unsigned long kListEnd = 256;

// The bytes of one input, read from the front; zeros once they are spent.
class Bytes {
 public:
  Bytes(const uint8_t* a_data, size_t a_size) : m_data(a_data), m_size(a_size) {}
  bool Empty() const { return m_at >= m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::string Take(size_t a_count) {
    const size_t count = std::min(a_count, m_size - std::min(m_at, m_size));
    std::string text(reinterpret_cast<const char*>(m_data) + m_at, count);
    m_at += count;
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Every known kind, then numbers no event has.
const unsigned int kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 12, 13, 40, 0xFFFFFFFFu};
const char* const kWords[] = {"",           "devicebutton", "deviceoffline", "deviceonline",
                              "imageavailable", "lampswarming", "multifeed",     "opencomplete",
                              "paperjam",   "uibutton",     "idmodified",    "pnpchange"};

bool IsKnown(unsigned int a_kind) { return a_kind >= 1 && a_kind <= 11; }
bool PassesSkipping(unsigned int a_kind) {
  return a_kind == DEV_EVENT_DEVICEBUTTON || a_kind == DEV_EVENT_DEVICEOFFLINE || a_kind == DEV_EVENT_DEVICEONLINE ||
         a_kind == DEV_EVENT_UIBUTTON;
}

// A length about the slot's: below it, at it and past it.
size_t Length(Bytes& a_in) {
  static const size_t kLengths[] = {0, 1, 7, 100, 1000, 4094, 4095, 4096, 4097, 6000};
  const uint8_t choice = a_in.Byte();
  return choice < 160 ? kLengths[choice % 10] : (size_t)a_in.Byte() * 17 + (choice & 0x1f);
}

std::string Repeated(const std::string& a_piece, size_t a_length) {
  std::string text;
  if (a_piece.empty()) return text;
  while (text.size() < a_length) text += a_piece;
  text.resize(a_length);
  return text;
}

// Pieces that a writer must split, replace or carry with care.
const char* const kHard[] = {"]]>", "]]", "<", "&", "\r\n", "\r", "\xFF", "\xE0\x80", "\xEF\xBF\xBE",
                             "\x01", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xF0\x9F", "\n\t\t</eventitem>\n"};

std::string Chunk(Bytes& a_in) {
  const uint8_t choice = a_in.Byte();
  if (choice & 1) return kHard[(choice >> 1) % (sizeof kHard / sizeof kHard[0])];
  return a_in.Take(choice >> 4);
}

const char* const kNames[] = {"pnpchange", "device", "pnp", "model", "serial", "devicefilename",
                              "a",         "x-y.z",  "_u",  "1bad",  "ns:el",  "eventitem"};

// A list text of elements: opened, closed, leaves with texts, free text,
// deep nests and the whole repeated, as a device's PnP report might hold.
std::string List(Bytes& a_in) {
  std::string text;
  std::vector<std::string> open;
  for (int steps = a_in.Byte() % 32; steps > 0 && !a_in.Empty(); steps--) {
    const uint8_t choice = a_in.Byte();
    const std::string name = kNames[(choice >> 3) % (sizeof kNames / sizeof kNames[0])];
    switch (choice % 8) {
      case 0:
      case 1:
        text += "<" + name + ">";
        open.push_back(name);
        break;
      case 2:
        if (!open.empty()) {
          text += "</" + open.back() + ">";
          open.pop_back();
        }
        break;
      case 3:
      case 4:
        text += "<" + name + ">" + Chunk(a_in) + "</" + name + ">";
        break;
      case 5:
        text += Chunk(a_in);
        break;
      case 6:
        for (int depth = a_in.Byte() % 40; depth > 0; depth--) {
          text += "<d>";
          open.push_back("d");
        }
        break;
      default:
        for (auto at = open.rbegin(); at != open.rend(); ++at) text += "</" + *at + ">";
        open.clear();
        text = Repeated(text, Length(a_in));
        break;
    }
  }
  for (auto at = open.rbegin(); at != open.rend(); ++at) text += "</" + *at + ">";
  return text;
}

// A value as a producer hands it over; null is a value too.
struct Value {
  bool blNull;
  std::string text;
};

Value MakeValue(Bytes& a_in) {
  switch (a_in.Byte() % 7) {
    case 0:
      return {true, ""};
    case 1:
      return {false, a_in.Take(a_in.Byte())};
    case 2: {
      const std::string piece = a_in.Take(1 + a_in.Byte() % 8);
      return {false, Repeated(piece, Length(a_in))};
    }
    case 3: {
      const std::string piece = kHard[a_in.Byte() % (sizeof kHard / sizeof kHard[0])];
      return {false, Repeated(piece, Length(a_in))};
    }
    case 4:
      return {false, List(a_in)};
    case 5: {
      const std::string device = "<device><pnp>" + Chunk(a_in) + "</pnp><model>" + Chunk(a_in) +
                                 "</model><devicefilename>" + Chunk(a_in) + "</devicefilename></device>";
      return {false, "<pnpchange>" + Repeated(device, Length(a_in)) + "</pnpchange>"};
    }
    default: {
      std::string text;
      for (int pieces = 1 + a_in.Byte() % 6; pieces > 0; pieces--) text += Repeated(Chunk(a_in), a_in.Byte() * 8);
      return {false, text};
    }
  }
}

// A text as libxml2 reads it back from our XML: every character XML does
// not take replaced, then its line ends as XML normalises them.
std::string AsRead(const std::string& a_text) {
  std::string written, read;
  OsXmlCharsPieces(a_text.data(), a_text.size(), [&written](const char* a_p, size_t a_n) { written.append(a_p, a_n); });
  for (size_t at = 0; at < written.size(); at++) {
    if (written[at] != '\r') {
      read += written[at];
      continue;
    }
    read += '\n';
    if (at + 1 < written.size() && written[at + 1] == '\n') at++;
  }
  return read;
}

// One element of a PnP list as an item carries it: opened, a leaf with its
// text, closed.
struct Node {
  int iKind;
  unsigned int u32Depth;
  std::string name, text;
  bool operator==(const Node& a_other) const {
    return iKind == a_other.iKind && u32Depth == a_other.u32Depth && name == a_other.name && text == a_other.text;
  }
};

// An event as the model expects its item.
struct Event {
  unsigned int kind;
  std::string value;
  std::vector<Node> list;
};

Event Expected(unsigned int a_kind, const Value& a_value) {
  // The slot keeps a C text of up to 4095 characters.
  std::string stored = a_value.blNull ? "" : a_value.text.substr(0, strnlen(a_value.text.c_str(), a_value.text.size()));
  if (stored.size() > kSlotText) stored.resize(kSlotText);
  Event event{a_kind, "", {}};
  if (a_kind != DEV_EVENT_PNPCHANGE) {
    event.value = AsRead(stored);
    return event;
  }
  COsXmlRelay relay("the fuzzed pnp list");
  if (!relay.Read(stored.c_str())) return event;
  for (const COsXmlRelay::Item& item : relay.Items())
    event.list.push_back({(int)item.eitem, item.u32Depth, item.sName,
                          item.eitem == COsXmlRelay::OS_XML_RELAY_TEXT ? AsRead(item.sText) : std::string()});
  return event;
}

// An item of a reply as libxml2 reads it, and where its text lies in the
// reply.
struct Listed {
  std::string event, value;
  std::vector<Node> list;
  size_t u64Start = 0, u64End = 0;
};

std::string Content(xmlNodePtr a_node) {
  xmlChar* content = xmlNodeGetContent(a_node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

xmlNodePtr FirstElement(xmlNodePtr a_node) {
  while (a_node && a_node->type != XML_ELEMENT_NODE) a_node = a_node->next;
  return a_node;
}
xmlNodePtr NextElement(xmlNodePtr a_node) { return FirstElement(a_node ? a_node->next : nullptr); }

void ReadList(xmlNodePtr a_node, unsigned int a_u32Depth, std::vector<Node>* a_plist) {
  for (; a_node; a_node = NextElement(a_node)) {
    const std::string name = reinterpret_cast<const char*>(a_node->name);
    xmlNodePtr child = FirstElement(a_node->children);
    if (!child) {
      a_plist->push_back({COsXmlRelay::OS_XML_RELAY_TEXT, a_u32Depth, name, Content(a_node)});
      continue;
    }
    a_plist->push_back({COsXmlRelay::OS_XML_RELAY_OPEN, a_u32Depth, name, ""});
    ReadList(child, a_u32Depth + 1, a_plist);
    a_plist->push_back({COsXmlRelay::OS_XML_RELAY_CLOSE, a_u32Depth, name, ""});
  }
}

// Whether the tag at a_at starts a line at the items' depth (two tabs); a
// PnP list may hold elements of the same name deeper down.
bool AtItemDepth(const std::string& a_reply, size_t a_at) {
  return a_at >= 3 && a_reply.compare(a_at - 3, 3, "\n\t\t") == 0;
}

// Where each item's text lies: its line from "<eventitem>" to the line
// end after its closing tag.  Outside CDATA a '<' is always markup.
std::vector<std::pair<size_t, size_t>> ItemSpans(const std::string& a_reply) {
  std::vector<std::pair<size_t, size_t>> spans;
  static const char kOpen[] = "<eventitem>\n", kClose[] = "</eventitem>\n", kCdata[] = "<![CDATA[";
  for (size_t at = a_reply.find('<'); at != std::string::npos; at = a_reply.find('<', at + 1)) {
    if (a_reply.compare(at, sizeof kCdata - 1, kCdata) == 0) {
      at = a_reply.find("]]>", at);
      if (at == std::string::npos) break;
    } else if (a_reply.compare(at, sizeof kOpen - 1, kOpen) == 0 && AtItemDepth(a_reply, at)) {
      spans.push_back({at - 2, std::string::npos});
    } else if (a_reply.compare(at, sizeof kClose - 1, kClose) == 0 && AtItemDepth(a_reply, at) && !spans.empty()) {
      spans.back().second = at + sizeof kClose - 1;
    }
  }
  return spans;
}

class Run {
 public:
  Run() : m_body(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {
    static COsXmlTask* s_preply = new COsXmlTask(nullptr, DEV_EVENT_LIST_REPLY_SIZE);
    m_preply = s_preply;
  }
  bool Usable() const { return m_body.IsConstructed() && m_preply->Capacity() >= DEV_EVENT_LIST_REPLY_SIZE; }

  void Store(unsigned int a_kind, const Value& a_value) {
    const EOSSTS eossts = m_body.SetDriverEvent((EDEVEVENT)a_kind, a_value.blNull ? nullptr : a_value.text.c_str());
    Step("store " + std::to_string(a_kind) + " of " + std::to_string(a_value.text.size()) + " bytes" +
         (a_value.blNull ? " (null)" : "") + " -> " + std::to_string((int)eossts));
    EOSSTS expected = OS_STS_SUCCESS;
    if (!IsKnown(a_kind)) {
      expected = OS_STS_FAIL;
    } else if (m_blSkip && !PassesSkipping(a_kind)) {
    } else if (a_kind == DEV_EVENT_IMAGEAVAILABLE && !m_blAllow) {
    } else if (m_table.size() == kSlots) {
      expected = OS_STS_FAIL;
      m_table.clear();
      m_blHeadWaited = false;
    } else {
      m_table.push_back(Expected(a_kind, a_value));
    }
    if (eossts != expected) Broken("a store answers as the table's rule says", "");
  }

  void Skip(bool a_blSkip) {
    m_body.SkipSendingEvent(a_blSkip);
    m_blSkip = a_blSkip;
    Step(a_blSkip ? "skip on" : "skip off");
  }
  void Allow(bool a_blAllow) {
    m_body.AllowNotifyImageAvailable(a_blAllow);
    m_blAllow = a_blAllow;
    Step(a_blAllow ? "allow images" : "forbid images");
  }

  void Poll() {
    m_preply->Clear();
    const EOSSTS eossts = m_body.GetDriverEvent(m_preply);
    const std::string reply = m_preply->GetTaskBuffer() ? m_preply->GetTaskBuffer() : "";
    Step("poll -> " + std::to_string((int)eossts) + ", " + std::to_string(reply.size()) + " bytes");
    if (m_preply->IsError()) Broken("the reply builder never overflows", reply);
    FuzzExpectWellFormed(reply.c_str());
    bool success = false;
    std::vector<Listed> listed;
    if (!Read(reply, &success, &listed)) Broken("a reply is a task with a status and, on success, a list", reply);
    if ((eossts == OS_STS_SUCCESS) != success) Broken("the result and the reply's status agree", reply);
    if (m_table.empty()) {
      if (success) Broken("a poll of an empty table answers fail", reply);
      return;
    }
    if (!success) Broken("a poll of a table with events answers success", reply);
    if (listed.empty()) Broken("a poll of a table with events lists at least one", reply);
    Check(reply, listed);
  }

  // Polls until the table is empty: each poll lists one event at least.
  void Drain() {
    for (size_t polls = 0; polls <= kSlots && !m_table.empty(); polls++) Poll();
    if (!m_table.empty()) Broken("every event is listed within as many polls as the table has slots", "");
    Poll();
  }

 private:
  void Step(const std::string& a_step) { m_steps += "  " + a_step + "\n"; }

  [[noreturn]] void Broken(const char* a_szRule, const std::string& a_reply) {
    fprintf(stderr, "event list rule broken: %s\nsteps:\n%s", a_szRule, m_steps.c_str());
    fprintf(stderr, "table as the model holds it (%zu):\n", m_table.size());
    for (const Event& event : m_table) fprintf(stderr, "  %u, %zu bytes\n", event.kind, event.value.size());
    fprintf(stderr, "reply:\n%s\n", a_reply.c_str());
    abort();
  }

  static bool Read(const std::string& a_reply, bool* a_psuccess, std::vector<Listed>* a_plisted) {
    xmlDocPtr document = xmlReadMemory(a_reply.data(), (int)a_reply.size(), "reply.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return false;
    bool ok = false, list = false;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root && !xmlStrcmp(root->name, BAD_CAST "task")) {
      for (xmlNodePtr node = FirstElement(root->children); node; node = NextElement(node)) {
        if (!xmlStrcmp(node->name, BAD_CAST "reportstatus")) {
          xmlNodePtr status = FirstElement(node->children);
          ok = status && !xmlStrcmp(status->name, BAD_CAST "status");
          *a_psuccess = ok && Content(status) == "success";
        } else if (!xmlStrcmp(node->name, BAD_CAST "reporteventlist")) {
          list = true;
          for (xmlNodePtr item = FirstElement(node->children); item; item = NextElement(item)) {
            Listed listed;
            xmlNodePtr field = FirstElement(item->children);
            if (xmlStrcmp(item->name, BAD_CAST "eventitem") || !field) return xmlFreeDoc(document), false;
            listed.event = Content(field);
            field = NextElement(field);
            if (!field || xmlStrcmp(field->name, BAD_CAST "folder")) return xmlFreeDoc(document), false;
            field = NextElement(field);
            if (!field || xmlStrcmp(field->name, BAD_CAST "value")) return xmlFreeDoc(document), false;
            listed.value = Content(field);
            ReadList(NextElement(field), 0, &listed.list);
            a_plisted->push_back(std::move(listed));
          }
        } else {
          // No report inquiry without an open: nothing else belongs here.
          return xmlFreeDoc(document), false;
        }
      }
    }
    xmlFreeDoc(document);
    if (!ok || list != *a_psuccess) return false;
    const std::vector<std::pair<size_t, size_t>> spans = ItemSpans(a_reply);
    if (spans.size() != a_plisted->size()) return false;
    for (size_t i = 0; i < spans.size(); i++) {
      if (spans[i].second == std::string::npos) return false;
      (*a_plisted)[i].u64Start = spans[i].first;
      (*a_plisted)[i].u64End = spans[i].second;
    }
    return true;
  }

  // The listed items against the table: the queued events in order, each
  // once; image events of the poll dropped while an offline event is in the
  // table; the rest left where the list stopped.
  void Check(const std::string& a_reply, const std::vector<Listed>& a_listed) {
    bool offline = false;
    for (const Event& event : m_table) offline |= event.kind == DEV_EVENT_DEVICEOFFLINE;
    // The event the last poll stopped before heads this one: it must not
    // have fitted that list.
    if (m_blHeadWaited && !(offline && m_table.front().kind == DEV_EVENT_IMAGEAVAILABLE)) {
      const unsigned long length = a_listed[0].u64End - a_listed[0].u64Start;
      if (m_u64StoppedAt + length + kListEnd < m_preply->Capacity())
        Broken("a list stops only before an item it has no room for", a_reply);
    }
    size_t next = 0;
    while (!m_table.empty()) {
      const Event& event = m_table.front();
      if (offline && event.kind == DEV_EVENT_IMAGEAVAILABLE) {
        m_table.pop_front();
        continue;
      }
      if (next == a_listed.size()) break;
      const Listed& listed = a_listed[next++];
      if (listed.event != kWords[event.kind]) Broken("the events are listed in the order queued, each once", a_reply);
      if (listed.value != event.value) Broken("an item carries its event's value as stored", a_reply);
      if (listed.list != event.list) Broken("a pnp item carries its list as the relay reads it", a_reply);
      m_table.pop_front();
    }
    if (next != a_listed.size()) Broken("a list holds no event that was not queued", a_reply);
    // The image events of this poll that had no room go too.
    if (offline)
      m_table.erase(std::remove_if(m_table.begin(), m_table.end(),
                                   [](const Event& a_event) { return a_event.kind == DEV_EVENT_IMAGEAVAILABLE; }),
                    m_table.end());
    m_blHeadWaited = !m_table.empty();
    m_u64StoppedAt = a_listed.back().u64End;
  }

  CDevImpl m_body;
  COsXmlTask* m_preply;
  std::deque<Event> m_table;
  bool m_blSkip = false, m_blAllow = false;
  // Whether the table's first event waited for this poll, and where the
  // last poll's list ended.
  bool m_blHeadWaited = false;
  unsigned long m_u64StoppedAt = 0;
  std::string m_steps;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  Run run;
  if (!run.Usable()) return 0;
  Bytes in(a_data, a_size);
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    switch (op % 10) {
      case 5: {
        // A burst of one kind, each value told apart by its number.
        const int count = 1 + in.Byte() % 40;
        const unsigned int kind = kKinds[in.Byte() % (sizeof kKinds / sizeof kKinds[0])];
        Value value = MakeValue(in);
        for (int i = 0; i < count; i++) run.Store(kind, {value.blNull, std::to_string(i) + value.text});
        break;
      }
      case 6:
      case 7:
        run.Poll();
        break;
      case 8:
        run.Skip(in.Byte() & 1);
        break;
      case 9:
        run.Allow(in.Byte() & 1);
        break;
      default: {
        const unsigned int kind = kKinds[in.Byte() % (sizeof kKinds / sizeof kKinds[0])];
        run.Store(kind, MakeValue(in));
        break;
      }
    }
  }
  run.Drain();
  return 0;
}
