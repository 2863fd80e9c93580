// What the two panel stand-ins, the GUI's "scanpanel" and the driver
// assistant's "assistpanel", share: the transcript they write, reading the
// channel description VSQ_UISOCKETS, the platform services that
// shared-memory channels need, and the connect to the driver's endpoints.
#ifndef SIM_PANELCHANNEL_H
#define SIM_PANELCHANNEL_H

#include <functional>
#include <string>

class COsSocket;

// Opens the transcript the variable names, if any.  Each record is
// "<kind> <length>", a line feed, the text and a line feed.
void PanelTranscriptOpen(const char* a_szVariable);
void PanelRecord(const char* a_szKind, const std::string& a_text);
void PanelTranscriptClose();

// The CDATA content of <element> inside <section> of the description.
std::string PanelField(const std::string& a_uisockets, const std::string& a_section, const std::string& a_element);

// Shared-memory channels signal through the platform's named events: the
// services are started for them, their folder taken from
// SCANPANEL_COMMONDIR when it is set.  True when they were started.
bool PanelServicesStart(const std::string& a_uisockets, const char* a_szProgram);
void PanelServicesStop(bool a_blStarted);

// Connects the socket to the endpoint of the description's section,
// retrying while the driver is not yet listening.
bool PanelConnect(COsSocket* a_psocket, const std::string& a_uisockets, const char* a_szSection,
                  const char* a_szProgram);

// Reads the driver's framed messages until the channel ends or a_take
// answers false; each is recorded as received before it is taken.
void PanelReadMessages(COsSocket* a_psocket, const std::function<bool(const std::string&)>& a_take);

#endif
