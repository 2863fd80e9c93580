// The device facade.  Only what the settings database asks of it is here
// so far: whether the device link is online.
#ifndef DEV_CDEV_H
#define DEV_CDEV_H

class CDevImpl;

class CDev {
 public:
  CDev();
  ~CDev();
  CDev(const CDev&) = delete;
  CDev& operator=(const CDev&) = delete;

  // 2 while the device link is online, 3 when it is not; 0 without a body.
  int GetDeviceStatus();

 private:
  CDevImpl* m_pdevimpl;
};

#endif
