// The LABELS compiler: the localized labels from "labels.dbc", a header
// with a directory of the languages present, then every label's texts in
// the fixed language order, each language under its own letter.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "drv/drv_dbcentry.h"
#include "os/os_cosxml_cdata.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

const char kMergeTemplate[] = "<labels><item enter='this.MergeLanguageEnterItem'/></labels>";

// The user value is the character code of the language's output letter and reaches EnterLabelText
// as pvNameArg: 0x63 is c for en_usa, 0x75 is u for tr_tur. The codes must run without gaps,
// because EnterLabelText expects each text to be exactly one letter after the previous one.
const char kLabelsTemplate[] =
    "<labels enter='this.EnterLabelLabels' exit='this.ExitLabelLabels'>"
    "<item exit='this.ExitLabelItem'>"
    "<label enter='this.EnterLabelLabel'/><comment enter='this.EnterLabelComment'/>"
    "<en_usa enter='this.EnterLabelText' user='0x63'/><ar_arb enter='this.EnterLabelText' user='0x64'/>"
    "<ch_chn enter='this.EnterLabelText' user='0x65'/><ch_twn enter='this.EnterLabelText' user='0x66'/>"
    "<cs_cze enter='this.EnterLabelText' user='0x67'/><de_deu enter='this.EnterLabelText' user='0x68'/>"
    "<el_grc enter='this.EnterLabelText' user='0x69'/><es_esp enter='this.EnterLabelText' user='0x6a'/>"
    "<fr_fra enter='this.EnterLabelText' user='0x6b'/><hu_hun enter='this.EnterLabelText' user='0x6c'/>"
    "<it_ita enter='this.EnterLabelText' user='0x6d'/><jp_jpn enter='this.EnterLabelText' user='0x6e'/>"
    "<ko_kor enter='this.EnterLabelText' user='0x6f'/><nl_nld enter='this.EnterLabelText' user='0x70'/>"
    "<pl_pol enter='this.EnterLabelText' user='0x71'/><pt_bra enter='this.EnterLabelText' user='0x72'/>"
    "<ro_rom enter='this.EnterLabelText' user='0x73'/><ru_rus enter='this.EnterLabelText' user='0x74'/>"
    "<tr_tur enter='this.EnterLabelText' user='0x75'/>"
    "</item></labels>";

enum : int { LETTER_NAMES = 'a', LETTER_FIRST_LANGUAGE = 'c', ESCAPE_SIZE = 8192, HEADER_SIZE = 2048 };

LabelRecord* Record(OsXmlCallback* a_p) { return static_cast<LabelRecord*>(a_p->pvArg); }

// Turns a letter into an index of the per-letter tables: a is 0, c is 2 and u is 20, all below
// DBC_LETTERS.
int Slot(int a_iLetter) { return a_iLetter - LETTER_NAMES; }

// Removes every "@"; "@r", "@t" and "@n" become CR, TAB and LF.  Returns
// the number of "@" removed.
int ApplyEscapes(char* a_szText) {
  int removed = 0;
  // The text is rewritten in place, which works because the write position never gets ahead of the
  // read position. The text shrinks by exactly the number returned.
  char* out = a_szText;
  for (const char* in = a_szText; *in; ++in) {
    if (*in != '@') {
      *out++ = *in;
      continue;
    }
    ++removed;
    // Reading one character ahead stays inside the text, since at worst it is the terminating
    // zero. In "a@@nb" the first @ is followed by another @ and is just dropped, the second
    // becomes LF, and 2 is returned.
    const char next = in[1];
    if (next == 'r' || next == 't' || next == 'n') {
      *out++ = next == 'r' ? '\r' : next == 't' ? '\t' : '\n';
      ++in;
    }
  }
  *out = 0;
  return removed;
}

}  // namespace

EOSSTS CDbc::CompileLanguage() {
  return CompileWithRecord<LabelRecord>("labels.dbc", "labels.edres", kMergeTemplate, "labels", kLabelsTemplate, true);
}

EOSSTS CDbc::EnterLabelLabels(OsXmlCallback* a_p) {
  // The count starts at 1 and each label adds one, so three labels give 4.
  Record(a_p)->iRecords = 1;
  // The body starts from an empty output without an opening tag; ExitLabelLabels puts that in
  // front once the sizes are known.
  m_szOutput[0] = 0;
  m_u64OutputLength = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::EnterLabelLabel(OsXmlCallback* a_p) {
  LabelRecord* record = Record(a_p);
  ++record->iRecords;
  // Names are counted with a terminating zero, so "Save" adds 5.
  record->aiBytes[Slot(LETTER_NAMES)] += (int)strlen(a_p->szContent) + 1;
  // The name is kept for the messages of EnterLabelText and ExitLabelItem, which run later for the
  // same item.
  COsString::SStrCpy(m_szLabel, sizeof m_szLabel, a_p->szContent);
  // Every label starts again at the first language, so the order check applies to each label
  // separately.
  record->iNextLanguage = 0;
  EOSSTS sts = Out("<a>");
  if (sts == OS_STS_SUCCESS) sts = Out(a_p->szContent);
  return sts == OS_STS_SUCCESS ? Out("</a>") : sts;
}

EOSSTS CDbc::EnterLabelComment(OsXmlCallback*) { return OS_STS_SUCCESS; }

// A text with markup inside CDATA sections; a "]]>" in it is split across
// two sections so that the text stays well-formed and reads back whole.
static EOSSTS OutCdata(CDbc* a_pdbc, const char* a_szText) {
  // The pieces arrive with a length, so they are joined here to give Out one terminated string.
  std::string wrapped;
  OsXmlCdataPieces(a_szText, [&wrapped](const char* a_szPiece, size_t a_length) { wrapped.append(a_szPiece, a_length); });
  return a_pdbc->Out(wrapped.c_str());
}

EOSSTS CDbc::EnterLabelText(OsXmlCallback* a_p) {
  LabelRecord* record = Record(a_p);
  const int letter = (int)reinterpret_cast<uintptr_t>(a_p->pvNameArg);
  // A text that does not fit the escape buffer is refused, never cut.
  char* text = new (std::nothrow) char[ESCAPE_SIZE];
  // The longest text accepted is 8191 characters, which leaves room for the terminating zero. A
  // failed allocation takes the same exit, where delete[] on null does nothing.
  if (!text || strlen(a_p->szContent) >= ESCAPE_SIZE) {
    OSLOG(OS_LOG_PROGRAM, "Label text too long...<%s>", m_szLabel);
    delete[] text;
    return OS_STS_FAIL;
  }
  strcpy(text, a_p->szContent);
  const int bytes = (int)strlen(text) + 1 - ApplyEscapes(text);
  // Testing the unescaped content is enough, because ApplyEscapes only drops characters or
  // produces CR, TAB and LF and so cannot add or remove markup.
  const bool markup = strpbrk(a_p->szContent, "<>&") != nullptr;
  EOSSTS sts = Outf("<%c>", letter);
  if (sts == OS_STS_SUCCESS) sts = markup ? OutCdata(this, text) : Out(text);
  if (sts == OS_STS_SUCCESS) sts = Outf("</%c>", letter);
  // Released before the status is examined, so a failed write does not leak the buffer.
  delete[] text;
  if (sts != OS_STS_SUCCESS) return sts;
  record->aiBytes[Slot(letter)] += bytes;
  ++record->aiItems[Slot(letter)];
  // The letter c is position 0 and e is position 2. A label that goes from c straight to e has 1
  // as its next expected position and is refused, so languages may be left out only at the end of
  // the list.
  const int position = letter - LETTER_FIRST_LANGUAGE;
  if (position != record->iNextLanguage) {
    printf("Labels for a language are not in the proper order <%s at %d>...\n", a_p->szName, record->iNextLanguage);
    OSLOG(OS_LOG_PROGRAM, "Labels for a language are not in the proper order <%s at %d>...", a_p->szName,
          record->iNextLanguage);
    return OS_STS_FAIL;
  }
  record->iNextLanguage = position + 1;
  COsString::SStrCpy(record->aszLanguage[Slot(letter)], sizeof record->aszLanguage[0], a_p->szName);
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::ExitLabelItem(OsXmlCallback* a_p) {
  const LabelRecord* record = Record(a_p);
  // The counts are running totals over all labels so far, and the first language with texts sets
  // the expected number. After three labels, totals of 3, 3 and 2 report the third language. This
  // is only a message; the compile continues.
  int reference = 0;
  for (int i = 0; i < (int)DBC_LETTERS; ++i) {
    const int items = record->aiItems[i];
    if (!items) continue;
    if (!reference) {
      reference = items;
    } else if (items != reference) {
      printf("Wrong number of languages at label <%s>...\n", m_szLabel);
      OSLOG(OS_LOG_PROGRAM, "Wrong number of languages at label <%s>...", m_szLabel);
    }
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDbc::ExitLabelLabels(OsXmlCallback* a_p) {
  const LabelRecord* record = Record(a_p);
  EOSSTS sts = Out("</labels>");
  if (sts != OS_STS_SUCCESS) return sts;
  char header[HEADER_SIZE];
  // The byte count covers the body with its closing tag but not this header. Padded numbers are
  // hexadecimal with at least six digits, so 300 is written as 00012c.
  int length = snprintf(header, sizeof header, "<labels bytes='%0*x' records='%0*x'><a>bytes=%0*x,%x</a>", 6,
                        (unsigned int)m_u64OutputLength, 6, (unsigned int)record->iRecords, 6,
                        (unsigned int)record->aiBytes[Slot(LETTER_NAMES)], 0u);
  int number = 0;
  for (int slot = Slot(LETTER_FIRST_LANGUAGE); slot < (int)DBC_LETTERS && length < (int)sizeof header; ++slot) {
    if (!record->aiBytes[slot]) continue;
    const char* name = record->aszLanguage[slot];
    // snprintf returns the length it needed even when it had to cut, so length can pass the buffer
    // size; the loop condition then stops further writes and the check below fails the compile.
    // Numbering follows the languages present, starting at 1.
    length += snprintf(header + length, sizeof header - length, "<%s>bytes=%0*x,%x</%s>", name, 6,
                       (unsigned int)record->aiBytes[slot], (unsigned int)++number, name);
  }
  if (length < (int)sizeof header) length += snprintf(header + length, sizeof header - length, "<endlangs></endlangs>");
  // The header goes in front of the body; a whole that would not fit the
  // output fails the compile.
  if (length >= (int)sizeof header || m_u64OutputLength + length >= DBC_OUTPUT_SIZE) {
    OSLOG(OS_LOG_PROGRAM, "output text is full...");
    return OS_STS_BUFFER_TOO_SMALL;
  }
  // Source and target overlap, so this has to be memmove. The extra byte moves the terminating
  // zero along, while the header is copied without its own so that the body follows directly.
  memmove(m_szOutput + length, m_szOutput, m_u64OutputLength + 1);
  memcpy(m_szOutput, header, length);
  m_u64OutputLength += length;
  return OS_STS_SUCCESS;
}
