// The device's inquiry report: handed to the model configuration, which
// keeps it per half, in one slot for the interface open and one for later.
#ifndef DP_CREPORTINQUIRY_H
#define DP_CREPORTINQUIRY_H

#include "dev/dp/dp_creport.h"

class CReportInquiry {
 public:
  void SetParse(bool a_blInterfaceOpen, EDBID_FIRMWARE a_edbidfirmware) {
    m_blInterfaceOpen = a_blInterfaceOpen;
    m_edbidfirmware = a_edbidfirmware;
  }
  void ClearInterfaceOpen() { m_blInterfaceOpen = false; }

  DP_HANDLER(CReportInquiry, EnterReportinquiry);

 private:
  bool m_blInterfaceOpen = false;
  EDBID_FIRMWARE m_edbidfirmware = DB_FIRMWARE_NONE;
};

#endif
