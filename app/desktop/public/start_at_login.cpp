#include "app/desktop/public/start_at_login.h"

namespace tarn::desktop {

QCoro::Task<void> StartAtLogin::set(bool on) {
  if (!change_) co_return;
  // A copy: the shell may go (and clear it) while the change runs.
  const Change change = change_;
  QCoro::Task<void> changing = change(on);
  co_await std::move(changing);
}

const platform::NotifierProvider<StartAtLogin> startAtLoginProvider(QStringLiteral("startAtLoginProvider"));

}  // namespace tarn::desktop
