#pragma once
// The life of a conversation screen, alike for a team conversation and an SMS thread: started
// once, shown until end(), and every result that arrives after that dropped through guard().
// Threading: event loop only.

#include "app/platform/async/alive.h"

#include <utility>

namespace tarn::inbox {

class ConversationShown {
 public:
  // False when the screen had started already.
  bool begin() { return !std::exchange(started_, true); }
  // False when it never started or has ended already.
  bool end() {
    if (!showing()) return false;
    life_.end();
    return true;
  }
  bool started() const { return started_; }
  bool showing() const { return started_ && life_.isAlive(); }
  bool isAlive() const { return life_.isAlive(); }
  platform::AliveGuard guard() const { return life_.guard(); }

 private:
  platform::Lifetime life_;
  bool started_ = false;
};

}  // namespace tarn::inbox
