#pragma once
// Shell actions: new contact, new message and calls search, asked for by the tray, menus and
// the shell's own buttons. Every posting is a new request with a higher serial, so the same
// action asked for twice is seen twice. The home shell performs a request by showing the
// action's section (its ShellTarget) and handing the action to it.
// Threading: event loop only.

#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::shell {

struct ShellActionRequest {
  types::ShellAction action = types::ShellAction::newMessage;
  quint64 serial = 0;
  auto fields() const { return std::tie(action, serial); }
  TARN_VALUE_RECORD(ShellActionRequest)
};

class ShellActionRequests : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Publishes the action with the next serial and tells every listener.
  const ShellActionRequest& post(types::ShellAction action);
  // The latest request; none before the first.
  const std::optional<ShellActionRequest>& state() const { return state_; }

 signals:
  void posted(const tarn::shell::ShellActionRequest& request);

 private:
  std::optional<ShellActionRequest> state_;
  quint64 count_ = 0;
};

// Where the shell goes: a section and, optionally, the action to run there.
struct ShellTarget {
  types::ShellTab tab = types::ShellTab::calls;
  std::optional<types::ShellAction> action;
  auto fields() const { return std::tie(tab, action); }
  TARN_VALUE_RECORD(ShellTarget)
  // "ShellTarget(people, newContact)"; "ShellTarget(calls, null)" without an action.
  QString toString() const;
};

// The section each action belongs to: contacts to people, messages to messages, search to calls.
ShellTarget shellTargetFor(types::ShellAction action);

}  // namespace tarn::shell
