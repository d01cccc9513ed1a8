/*
 * Feeds two kinds of feature output to the home screen: badge counts watched per tab, and toasts
 * passed on while the screen is shown. follow() sets up both, while stop() ends the toast sources
 * alone.
 */
#include "app/shell/home_notices.h"

#include "app/registry/feature_registry.h"
#include "app/shell/home_shell.h"

#include <QtCore/QPointer>

namespace tarn::shell {

HomeNotices::HomeNotices(HomeShellState& home, const FeatureRegistry& registry)
    : QObject(&home), home_(home), registry_(registry) {}

void HomeNotices::follow() {
  for (const HomeTab& t : home_.tabs()) {
    const platform::FutureProvider<int>* count = registry_.tabBadge(t.id);
    if (!count) continue;
    // While the count is read again the badge keeps the last one.
    home_.watch(*count, [this, tab = t.id](const platform::AsyncValue<int>& v) { setBadge(tab, v.valueOr(0)); });
  }
  QPointer<HomeNotices> self(this);
  for (const HomeToastSource& source : registry_.homeToasts())
    toastStops_.push_back(source(home_.container(), [self](const QString& text, const QString& key) {
      if (self && self->home_.isShown()) emit self->toast(text, key);
    }));
}

void HomeNotices::stop() {
  // The list is emptied before the first stop function runs, so a second stop() finds nothing to
  // call.
  for (const auto& stop : std::exchange(toastStops_, {})) stop();
}

void HomeNotices::setBadge(const QString& tab, int count) {
  // A tab without a badge reads as 0, so a first count of 0 sends no signal.
  const int before = badges_.value(tab).toInt();
  if (count == before) return;
  if (count > 0)
    badges_.insert(tab, count);
  else
    badges_.remove(tab);
  emit changed();
}

}  // namespace tarn::shell
