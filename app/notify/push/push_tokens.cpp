/*
 * Builds one line from which tokens are present plus the environment; a topic that is set adds
 * nothing.
 */
#include "app/notify/push/push_tokens.h"

namespace tarn::notify {

QString PushTokens::toString() const {
  types::TextForm form(u"PushTokens");
  if (voipToken)
    form.redacted();
  else
    form.add(u"none");
  if (alertToken)
    form.add(u"alert ", *alertToken);
  else
    form.add(u"no alert");
  return form.add(environment).str();
}

}  // namespace tarn::notify
