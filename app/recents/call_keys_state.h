#pragma once
// The call keys screen's state for QML (CallKeysScreen.qml, route "/settings/call-keys"): the
// stored shortcut map read from the server, its display map as rows (the seven operations, then
// the twelve digits), the key dialog's check, saving one key and resetting all of them. Saving
// writes the whole stored map, so entries of other kinds of shortcut stay as they are.
// Threading: event loop only.

#include "app/core/history/call_keys.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace tarn::recents {

class CallKeysState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  // [{entry, titleKey, digit, character}]: the operations, then the digits ("digit" empty for an
  // operation).
  Q_PROPERTY(QVariantList operations READ operations NOTIFY changed)
  Q_PROPERTY(QVariantList digits READ digits NOTIFY changed)

 public:
  explicit CallKeysState(QObject* parent = nullptr) : ViewModel(parent) {}

  bool loading() const { return loading_; }
  bool loadFailed() const { return failed_; }
  QVariantList operations() const;
  QVariantList digits() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // The dialog's check: "" when accepted, else the problem's text key.
  Q_INVOKABLE QString problemOf(const QString& entry, const QString& typed) const;
  // Saves the entry with the typed character (trimmed, lower-cased) after problemOf accepted it.
  Q_INVOKABLE void setKey(const QString& entry, const QString& typed);
  Q_INVOKABLE void reset();

 signals:
  void changed();
  // The toast to show: the text key.
  void notice(const QString& key);

 private:
  void save(KeyMap next);

  KeyMap stored_;
  bool loading_ = true;
  bool failed_ = false;
  bool started_ = false;
};

}  // namespace tarn::recents
