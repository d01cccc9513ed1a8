#include "app/notify/events/intents.h"

namespace tarn::notify {

using types::TextForm;

QString MessageNumberRequested::toString() const { return TextForm(u"MessageNumberRequested").add(u"<number>").str(); }

QString SmsReplyRequested::toString() const {
  return TextForm(u"SmsReplyRequested").add(conversationId).add(u"<text>").str();
}

QString ScreeningActionRequested::toString() const { return TextForm(u"ScreeningActionRequested").add(action).str(); }

QString ChatReplyRequested::toString() const {
  return TextForm(u"ChatReplyRequested").add(conversationId).add(u"<text>").str();
}

QString ChatShareArrived::toString() const { return TextForm(u"ChatShareArrived").add(share.toString()).str(); }

}  // namespace tarn::notify
