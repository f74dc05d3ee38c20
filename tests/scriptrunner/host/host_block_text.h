#pragma once

#include <string>

namespace qvs {

// A block with one output R (starting empty): `declarations`, then `body`.
inline std::string HostedBlock(const std::string& declarations, const std::string& body) {
  return "EXECUTE QVSBLOCK\nRETURNS (R VARCHAR(1000))\nAS\n" + declarations + "\nBEGIN\n  R = '';\n" + body +
         "\nEND";
}

}  // namespace qvs
