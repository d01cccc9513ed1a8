#pragma once
// DialerInput: the one number entry that every dial pad edits (the keypad tab and the add-call
// sheet), the last number it dialled, and the dial that turns the entry into a call. PendingDial
// is the placeholder the call screen shows between pressing call and the engine reporting the
// call. The last dialled number is kept per account ("<account prefix>last_dialed").
// dialerInputProvider is the one dial entry of the process; its last dialled number is the active
// account's and is read again after an account switch.
// Threading: event loop only.

#include "app/call/phone/call_placer.h"
#include "app/core/history/device_call_log.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::recents {

struct PendingDial {
  QString number;
  bool cancelled = false;
  bool failed = false;
  bool operator==(const PendingDial&) const = default;
};

class DialerInput : public QObject {
  Q_OBJECT

 public:
  // `placer` gives the call engine's CallPlacer at the time of each dial; `lastDialedKey` the
  // store key of the active account's last dialled number.
  DialerInput(std::function<std::shared_ptr<CallPlacer>()> placer, TextStore store,
              std::function<QString()> lastDialedKey, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  const QString& lastDialed() const { return lastDialed_; }
  bool busy() const { return busy_; }
  const std::optional<PendingDial>& pending() const { return pending_; }
  // The failure of the last dial that threw ("" after a dial that did not).
  const QString& dialError() const { return dialError_; }

  void set(const QString& text);
  void append(const QString& characters);
  void removeLast();
  void clear();
  // Empty entry: fills in the last dialled number (a second press dials it). Busy: ignored.
  // A dial that throws clears the placeholder, keeps the entry and rethrows.
  QCoro::Task<void> call(bool video = false);
  // The call screen's cancel of a dial in progress: its call is hung up when it comes.
  void cancelPending();
  void clearPending();

  // Reads the active account's last dialled number (at start).
  QCoro::Task<void> loadLastDialed();
  // Another account is active: its own last dialled number replaces the previous one's.
  QCoro::Task<void> accountChanged();

 signals:
  void changed();

 private:
  void setPending(std::optional<PendingDial> pending);

  std::function<std::shared_ptr<CallPlacer>()> placer_;
  TextStore store_;
  std::function<QString()> lastDialedKey_;
  QString text_;
  QString lastDialed_;
  bool busy_ = false;
  std::optional<PendingDial> pending_;
  QString dialError_;
  int accountGeneration_ = 0;
};

extern const platform::Provider<std::shared_ptr<DialerInput>> dialerInputProvider;

}  // namespace tarn::recents
