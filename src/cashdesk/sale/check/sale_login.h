#pragma once

namespace cashdesk {

// A worker who logged in.
struct TLogin {
  int user_id = -1;
  int rights = -1;
};

}  // namespace cashdesk
