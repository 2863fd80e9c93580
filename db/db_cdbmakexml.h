// The holder of the one task into which the device configuration is
// written: the configuration builder starts its commands there and every
// setting object adds its own argument there.
#ifndef DB_CDBMAKEXML_H
#define DB_CDBMAKEXML_H

class COsXmlTask;

class CDbMakeXml {
 public:
  CDbMakeXml();
  ~CDbMakeXml();
  CDbMakeXml(const CDbMakeXml&) = delete;
  CDbMakeXml& operator=(const CDbMakeXml&) = delete;

  // Null when the task could not be made.
  COsXmlTask* GetXmlTask() { return m_posxmltask; }

 private:
  COsXmlTask* m_posxmltask;
};

#endif
