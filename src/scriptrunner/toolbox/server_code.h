#pragma once

namespace qvs {

// Server versions, by the codes the version list, the keyword tables and the block language use.
enum ServerCode : int {
  kServerNone = 0,
  kServerIB5X = 1,
  kServerIB61 = 2,
  kServerIB65 = 3,
  kServerFB10 = 4,
  kServerFB15 = 5,
  kServerYA10 = 6,
  kServerIB70 = 7,
  kServerIB71 = 8,
  kServerFB20 = 9,
  kServerIB75 = 10,
  kServerIB2007 = 11,
  kServerFB21 = 12,
  kServerFB25 = 13,
  kServerIB2009 = 14,
  kServerFB30 = 15,
  kServerFB40 = 16,
};

}  // namespace qvs
