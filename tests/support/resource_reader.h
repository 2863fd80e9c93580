// An independent reader of the resource directory appended to a file, in
// Python (struct), for checking our reader and tools against: run as
// python3 -c kPythonResourceReader FILE FOLDER, it prints "NAME SIZE" per
// resource in directory order and writes each resource's bytes to
// FOLDER/NAME.
#ifndef TEST_RESOURCE_READER_H
#define TEST_RESOURCE_READER_H

namespace testsupport {

inline const char kPythonResourceReader[] =
    "import struct,sys\n"
    "d=open(sys.argv[1],'rb').read()\n"
    "t=d[-3584:]\n"
    "assert t[63*56:63*56+9]==b'@!@vsq@!@'\n"
    "for i in range(62,0,-1):\n"
    "  n,o,s,r=struct.unpack_from('<32sQQQ',t,i*56)\n"
    "  n=n.split(b'\\0')[0]\n"
    "  if not n: break\n"
    "  print(n.decode(),s)\n"
    "  open(sys.argv[2]+'/'+n.decode(),'wb').write(d[o:o+s])\n";

}  // namespace testsupport

#endif
