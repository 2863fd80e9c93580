// The status a reply to a GUI command carries: 0 "success", 7
// "badvalue", 22 "badcmd", anything else "fail".
#ifndef DRV_EDRVSTS_H
#define DRV_EDRVSTS_H

enum EDRVSTS : int {
  DRV_STS_SUCCESS = 0,
  DRV_STS_FAIL = 1,
  DRV_STS_BADVALUE = 7,
  DRV_STS_BADCMD = 22,
};

#endif
