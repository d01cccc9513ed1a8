#pragma once
// Shell actions (new contact, new message, calls search, …), asked for by the tray, menus and
// the shell's own buttons by the id a feature registered. Every posting is a new request with a
// higher serial, so the same action asked for twice is seen twice. The home shell performs a
// request by showing the action's section (its ShellTarget) and handing the action to it.
// Threading: event loop only.

#include "app/types/enums/value_record.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::shell {

class FeatureRegistry;

struct ShellActionRequest {
  QString action;
  quint64 serial = 0;
  auto fields() const { return std::tie(action, serial); }
  TARN_VALUE_RECORD(ShellActionRequest)
};

class ShellActionRequests : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Publishes the action with the next serial and tells every listener.
  const ShellActionRequest& post(const QString& action);
  // The latest request; none before the first.
  const std::optional<ShellActionRequest>& state() const { return state_; }

 signals:
  void posted(const tarn::shell::ShellActionRequest& request);

 private:
  std::optional<ShellActionRequest> state_;
  quint64 count_ = 0;
};

// Where the shell goes: a section (a tab id) and, optionally, the action to run there.
struct ShellTarget {
  QString tab;
  std::optional<QString> action;
  auto fields() const { return std::tie(tab, action); }
  TARN_VALUE_RECORD(ShellTarget)
  // "ShellTarget(people, newContact)"; "ShellTarget(calls, null)" without an action.
  QString toString() const;
};

// The section a registered action belongs to; none for an action nobody registered.
std::optional<ShellTarget> shellTargetFor(const QString& action, const FeatureRegistry& registry);
std::optional<ShellTarget> shellTargetFor(const QString& action);

}  // namespace tarn::shell
