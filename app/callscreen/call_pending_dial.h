#pragma once
// CallPendingDial: the dial from the dial pad that waits for its call (screen.dialing in QML):
// the pending view shows its number while no call is shown; a dial cancelled or failed is none.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::recents {
struct PendingDial;
}

namespace tarn::call::ui {

class CallScreenState;

class CallPendingDial : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)

 public:
  explicit CallPendingDial(CallScreenState& screen);

  bool shown() const;
  QString number() const;

  // The dial entry's pending dial as it is now.
  void take(const std::optional<recents::PendingDial>& pending);
  // The dial is cancelled and its call hung up when it comes.
  void cancel();

  // The screen redrew.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallScreenState& screen_;
  std::optional<QString> number_;
};

}  // namespace tarn::call::ui
