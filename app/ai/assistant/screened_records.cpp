/*
 * Decodes pages of screened calls from JSON and turns a call's raw fields into the words and icon
 * names a row shows. Page decoding is strict about the envelope and lenient about rows, so a
 * caller sees either an exception or a page that may hold fewer rows than were sent. The text
 * helpers keep no state and fall back to a general value for input they don't recognise.
 */
#include "app/ai/assistant/screened_records.h"

#include "app/core/numbers/number_format.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>

namespace tarn::ai {

TARN_RECORD_DEFINE(TranscriptTurn)
TARN_RECORD_DEFINE(ScreeningDetail)
TARN_RECORD_DEFINE(ScreeningFeedbackResult)

AssistantSessionsPage AssistantSessionsPage::fromJson(const QJsonObject& o) {
  const QJsonValue items = o.value(QStringLiteral("items"));
  const QJsonValue next = o.value(QStringLiteral("next_cursor"));
  if (!items.isArray()) throw core::DecodeError("AssistantSessionsPage: \"items\" is missing or not a list");
  if (!next.isUndefined() && !next.isNull() && !next.isString())
    throw core::DecodeError("AssistantSessionsPage: \"next_cursor\" is not a text");
  AssistantSessionsPage page;
  // A missing or null cursor leaves nextCursor unset. An empty text is still a text and sets it.
  if (next.isString()) page.nextCursor = next.toString();
  for (const QJsonValue& item : items.toArray()) {
    try {
      if (!item.isObject()) throw core::DecodeError("not an object");
      page.items.append(ScreenedCall::fromJson(item.toObject()));
    } catch (const core::DecodeError& e) {
      // Only DecodeError is caught, row by row: three rows with a bad second one give two items
      // and dropped = 1.
      ++page.dropped;
      qWarning().noquote() << "[assistant] a screened call was left out:" << e.what();
    }
  }
  return page;
}

QString TranscriptTurn::speaker() const {
  // The match is exact, so "Owner" with a capital counts as "caller".
  if (who == QStringLiteral("assistant") || who == QStringLiteral("owner")) return who;
  return QStringLiteral("caller");
}

QStringList shouldHaveActions() {
  return {QStringLiteral("ring_me"), QStringLiteral("take_message"), QStringLiteral("send_to_voicemail"),
          QStringLiteral("decline_and_block"), QStringLiteral("escalate_push")};
}

std::optional<QString> screenedCallerName(const ScreenedCall& call) {
  // Trimming comes before the test, so a name of only spaces falls through to the contact.
  if (const QString name = call.peerName.trimmed(); !name.isEmpty()) return name;
  if (const QString contact = call.matchedContact.trimmed(); !contact.isEmpty()) return contact;
  if (!call.peer.isEmpty()) return recents::formatPhoneNumber(call.peer);
  return std::nullopt;
}

QString outcomeIcon(const QString& action) {
  const QString key = recents::screeningOutcomeKey(action);
  if (key == u"out_ring_me" || key == u"out_ring_mobile") return QStringLiteral("ring");
  if (key == u"out_ring_colleague") return QStringLiteral("colleague");
  if (key == u"out_take_message" || key == u"out_voicemail") return QStringLiteral("message");
  if (key == u"out_blocked") return QStringLiteral("block");
  if (key == u"out_say_and_hangup") return QStringLiteral("hangup");
  if (key == u"out_send_sms") return QStringLiteral("sms");
  if (key == u"out_offer_callback") return QStringLiteral("callback");
  if (key == u"out_budget") return QStringLiteral("budget");
  return QStringLiteral("assistant");
}

}  // namespace tarn::ai
