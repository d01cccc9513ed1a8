#include "app/chat/model/neighbour_records.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(Greeting)
TARN_CHAT_RECORD_DEFINE(GreetingList)
TARN_CHAT_RECORD_DEFINE(MailboxMember)

QMap<QString, Greeting> greetingsByKind(const QList<Greeting>& greetings) {
  QMap<QString, Greeting> byKind;
  for (const Greeting& g : greetings) byKind.insert(g.kind, g);
  return byKind;
}

std::optional<SharedVoicemailEventKind> sharedEventKindOf(const QString& text) {
  return types::fromName<SharedVoicemailEventKind>(text);
}

QString callPullCode(const std::optional<QString>& prefix, const std::optional<QString>& pull) {
  const QString p = prefix.value_or(QString()).trimmed();
  const QString c = pull.value_or(QString()).trimmed();
  if (p.isEmpty() || c.isEmpty()) return QStringLiteral("*85");
  return p + c;
}

}  // namespace tarn::chat
