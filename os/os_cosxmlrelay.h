// Elements from outside the library (a device's or a component's report, a
// host's content) handed on into XML of our own.  The dialect's reader is
// laxer than XML: it takes "&" and "]]>" in a plain text as they stand, and
// gives a CDATA section's text back without its markup.  So nothing read is
// copied as it was written: the elements are read first, whole, and then
// written again through the task writer, names and order kept, each text
// put into CDATA where it needs it, each "]]>" split and each character XML
// does not take replaced (os_cosxml_chars.h).  A text that needed a
// replacement is logged.  What cannot be carried faithfully (a text that
// does not parse, a name XML does not take) is refused whole, so that a
// reply never holds half a report.  Attributes are not carried.
#ifndef OS_COSXMLRELAY_H
#define OS_COSXMLRELAY_H

#include <string>
#include <vector>

#include "os/os_types.h"

class COsXml;
class COsXmlTask;

class COsXmlRelay {
 public:
  enum EOSXMLRELAYITEM { OS_XML_RELAY_OPEN, OS_XML_RELAY_TEXT, OS_XML_RELAY_CLOSE };
  // One step of what is handed on: an element opened, an element holding a
  // text (empty for an empty element), an element closed.  The depth counts
  // from 0 for the elements read at the top.
  struct Item {
    EOSXMLRELAYITEM eitem;
    unsigned int u32Depth;
    std::string sName;
    std::string sText;
  };

  // a_szWhat names the report in the log lines ("the image report").
  explicit COsXmlRelay(const char* a_szWhat);

  // The elements at the top of a text (an element's content, or elements
  // in a row); text between them is layout and is not carried.  False,
  // logged, when the text does not parse or a name is not one XML takes;
  // nothing is added then.
  bool Read(const char* a_szText);
  // The element the cursor of a loaded document stands on, or the elements
  // inside it; the cursor is left where it was.
  bool ReadElement(COsXml* a_posxml);
  bool ReadChildren(COsXml* a_posxml);

  // Writes what was read, the top elements at a_u32Depth (one below the
  // element open in the task, 1 in an envelope with none open).
  void Write(COsXmlTask* a_posxmltask, unsigned int a_u32Depth) const;
  // The same as lines of text (a tab per depth), for replies that are not
  // built with a task writer.
  std::string Text(unsigned int a_u32Depth) const;

  const std::vector<Item>& Items() const { return m_aitem; }

 private:
  bool Walk(COsXml* a_posxml, unsigned int a_u32Depth, std::vector<Item>* a_paitem) const;
  bool ReadCursor(COsXml* a_posxml, bool a_blChildren);

  std::string m_sWhat;
  std::vector<Item> m_aitem;
};

#endif
