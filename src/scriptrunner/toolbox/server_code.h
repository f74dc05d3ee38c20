#pragma once

#include <cstdint>
#include <initializer_list>

namespace qvs {

// Server versions, by the codes the version list, the keyword tables and the block language use.
// kNone is a parse that answers to no server (the block language): it accepts every feature.
enum class ServerCode : int {
  kNone = 0,
  kIB5X = 1,
  kIB61 = 2,
  kIB65 = 3,
  kFB10 = 4,
  kFB15 = 5,
  kYA10 = 6,
  kIB70 = 7,
  kIB71 = 8,
  kFB20 = 9,
  kIB75 = 10,
  kIB2007 = 11,
  kFB21 = 12,
  kFB25 = 13,
  kIB2009 = 14,
  kFB30 = 15,
  kFB40 = 16,
};
inline constexpr int kServerCodeCount = 17;

// A set of server codes: the servers a keyword row or a version gate of the grammar holds for.
class ServerCodes {
 public:
  constexpr ServerCodes() = default;
  constexpr ServerCodes(std::initializer_list<ServerCode> codes) {
    for (const ServerCode code : codes) {
      bits_ |= Bit(code);
    }
  }

  constexpr bool Contains(ServerCode code) const { return (bits_ & Bit(code)) != 0; }
  constexpr ServerCodes operator|(ServerCodes other) const { return FromBits(bits_ | other.bits_); }
  constexpr ServerCodes operator-(ServerCodes other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr bool operator==(const ServerCodes&) const = default;

 private:
  static constexpr std::uint32_t Bit(ServerCode code) { return std::uint32_t{1} << static_cast<int>(code); }
  static constexpr ServerCodes FromBits(std::uint32_t bits) {
    ServerCodes set;
    set.bits_ = bits;
    return set;
  }

  std::uint32_t bits_ = 0;
};

// The named sets. Each "...Up" set holds that version and the later ones of the same line.
inline constexpr ServerCodes kNoServer{ServerCode::kNone};
inline constexpr ServerCodes kYaffil{ServerCode::kYA10};
inline constexpr ServerCodes kFirebird40{ServerCode::kFB40};
inline constexpr ServerCodes kFirebird30Up = kFirebird40 | ServerCodes{ServerCode::kFB30};
inline constexpr ServerCodes kFirebird25Up = kFirebird30Up | ServerCodes{ServerCode::kFB25};
inline constexpr ServerCodes kFirebird21Up = kFirebird25Up | ServerCodes{ServerCode::kFB21};
inline constexpr ServerCodes kFirebird20Up = kFirebird21Up | ServerCodes{ServerCode::kFB20};
inline constexpr ServerCodes kFirebird15Up = kFirebird20Up | ServerCodes{ServerCode::kFB15};
inline constexpr ServerCodes kInterBase75Up{ServerCode::kIB75, ServerCode::kIB2007, ServerCode::kIB2009};
inline constexpr ServerCodes kInterBase71Up = kInterBase75Up | ServerCodes{ServerCode::kIB71};
inline constexpr ServerCodes kInterBase70Up = kInterBase71Up | ServerCodes{ServerCode::kIB70};
inline constexpr ServerCodes kInterBase65Up = kInterBase70Up | ServerCodes{ServerCode::kIB65};
inline constexpr ServerCodes kAllServerCodes =
    kNoServer | kYaffil | kFirebird15Up | kInterBase65Up |
    ServerCodes{ServerCode::kIB5X, ServerCode::kIB61, ServerCode::kFB10};

}  // namespace qvs
