// The six drop-file readers over any file a BBS (or a sysop's editor) may
// leave: each reads what it can or ends the door with code 0; none crashes,
// loops long or lets an exception other than the door's exit escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "door/platform/charset_line.h"
#include "door/platform/line_name.h"
#include "door/session/bbsdev_drp.h"
#include "door/session/chain_txt.h"
#include "door/session/door32_sys.h"
#include "door/session/door_sys.h"
#include "door/session/dorinfo.h"
#include "door/session/tribbs_sys.h"
#include "fuzz/fuzz_call.h"

namespace {

void ReadOne(const std::string& name, const std::string& bytes,
             const std::function<void()>& reader) {
  zindo_fuzz::Call call;
  call.dir.Write(name, bytes);
  // Reading a file waits for nobody.
  FUZZ_CHECK(call.Run(reader) != zindo_fuzz::End::kInputSpent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  ReadOne("DOOR.SYS", bytes, [] { door::ReadDoorSys(); });
  ReadOne("CHAIN.TXT", bytes, [] { door::ReadChainTxt(); });
  ReadOne("DORINFO1.DEF", bytes, [] {
    int16_t node = 1;
    door::ReadDorInfo(node);
  });
  ReadOne("TRIBBS.SYS", bytes, [] { door::ReadTribbsSys(); });
  ReadOne("DOOR32.SYS", bytes, [] {
    door::ReadDoor32Sys();
    (void)door::ReadDoor32Line();
  });
  // The pure parse says what is wrong with a file or nothing; a sound one
  // gives a line.
  const door::BbsdevDrp drp = door::ParseBbsdevDrp(bytes);
  FUZZ_CHECK(drp.problem.empty() || drp.problem.starts_with("BBSDEV.DRP line "));
  if (drp.problem.empty()) (void)door::BbsdevLineName(drp);
  setenv("BBSDEV_DRP", "BBSDEV.DRP", 1);
  ReadOne("BBSDEV.DRP", bytes, [] { door::ReadBbsdevDrp(); });
  unsetenv("BBSDEV_DRP");
  door::platform::SetDoor32Line(std::nullopt);
  door::platform::SetBbsdevLine(std::nullopt);
  door::platform::SetUtf8Caller(false);
  return 0;
}
