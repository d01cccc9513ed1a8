#include "app/shell/shell_actions.h"

#include "app/types/enums/text_form.h"

namespace tarn::shell {

using types::ShellAction;
using types::ShellTab;

const ShellActionRequest& ShellActionRequests::post(ShellAction action) {
  state_ = ShellActionRequest{action, ++count_};
  const ShellActionRequest request = *state_;
  emit posted(request);
  return *state_;
}

QString ShellTarget::toString() const { return types::TextForm(u"ShellTarget").add(tab).add(action).str(); }

ShellTarget shellTargetFor(ShellAction action) {
  switch (action) {
    case ShellAction::newContact: return {ShellTab::people, action};
    case ShellAction::newMessage: return {ShellTab::messages, action};
    case ShellAction::callsSearch: return {ShellTab::calls, action};
  }
  return {ShellTab::calls, action};
}

}  // namespace tarn::shell
