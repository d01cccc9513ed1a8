#pragma once
// A sign-in state the tests set by hand, as the source of authStateProvider.
#include "app/core/accounts/auth_state_provider.h"

namespace tarn::test {

class HandAuth final : public auth::AuthStateSource {
 public:
  static HandAuth& instance() {
    static HandAuth* source = [] {
      auto* s = new HandAuth;
      auth::setAuthStateSourceReader([](platform::Ref&) -> auth::AuthStateSource* { return &HandAuth::instance(); });
      return s;
    }();
    return *source;
  }
  const auth::AuthState& state() const override { return state_; }
  void set(auth::AuthState state) {
    state_ = std::move(state);
    emit stateChanged();
  }

 private:
  auth::AuthState state_ = auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false};
};

}  // namespace tarn::test
