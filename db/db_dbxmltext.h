// Texts bound for the XML the driver writes to the device side.  XML takes
// tab, line feed and carriage return but no other control character, and
// only well-formed UTF-8: a text with anything else makes the document one
// that no reader accepts, whether it stands raw or inside CDATA.
#ifndef DB_DBXMLTEXT_H
#define DB_DBXMLTEXT_H

// Whether every character of the text may stand in an XML document.
bool DbXmlTextIsClean(const char* a_szText);

// Replaces, in place, each byte that may not stand in an XML document (a
// control character, a byte of broken UTF-8) by '?'; the length stays.
void DbXmlTextClean(char* a_szText);

// Whether the document is well-formed as the device side reads it: clean
// text, and start and end tags that pair up around CDATA sections.
bool DbXmlDocumentIsWellFormed(const char* a_szDocument);

#endif
