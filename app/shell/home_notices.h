#pragma once
// HomeNotices: what the features show on the home screen outside their own sections
// (home.notices in QML): each tab's badge count and the features' toasts, heard from the start
// of the home screen and shown only while it is.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <vector>

namespace tarn::shell {

class FeatureRegistry;
class HomeShellState;

class HomeNotices : public QObject {
  Q_OBJECT
  // Tab id -> the count its badge shows, for the tabs whose count is above 0.
  Q_PROPERTY(QVariantMap badges READ badges NOTIFY changed)

 public:
  HomeNotices(HomeShellState& home, const FeatureRegistry& registry);

  const QVariantMap& badges() const { return badges_; }

  // Follows the tabs' counts and the features' toasts (the home shell's start).
  void follow();
  // Stops hearing the toasts (the home shell's end).
  void stop();

 signals:
  void changed();
  // A feature's toast while the home screen shows (FeatureRegistry::addHomeToasts).
  void toast(const QString& text, const QString& key);

 private:
  void setBadge(const QString& tab, int count);

  HomeShellState& home_;
  const FeatureRegistry& registry_;
  QVariantMap badges_;
  std::vector<std::function<void()>> toastStops_;
};

}  // namespace tarn::shell
