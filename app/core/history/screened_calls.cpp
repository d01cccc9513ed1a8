/*
 * Asks the server for calls the assistant screened and turns one of them into what a call's detail
 * shows. screenedCallOfCall looks a single call up through AssistantSessionsApi and absorbs a
 * failure into an empty result. screenedLinkSubtitle then words the link with the help of the two
 * label functions, which map the server's words to text keys, and screenedCallRoute gives the path
 * the link opens. No state is kept between calls apart from constant lookup tables.
 */
#include "app/core/history/screened_calls.h"

#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace tarn::recents {

TARN_RECORD_DEFINE(ScreenedCall)

QCoro::Task<QList<ScreenedCall>> AssistantSessionsApi::fetch(std::optional<QString> cursor,
                                                             std::optional<QString> callId, bool unread,
                                                             int limit) const {
  // An empty optional leaves its parameter out of the query, which is how a false "unread"
  // disappears instead of being sent as "false".
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/assistant/sessions")),
              {{QStringLiteral("cursor"), cursor},
               {QStringLiteral("call_id"), callId},
               {QStringLiteral("unread"), unread ? std::optional<QString>(QStringLiteral("true")) : std::nullopt},
               {QStringLiteral("limit"), QString::number(limit)}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  // Only the page's items are handed on; whatever else the page carried is dropped here.
  co_return core::CursorPage<ScreenedCall>::fromJson(objectOf(reply)).items;
}

// Both parameters are taken by value so that they live in the coroutine's frame: the lambda below
// holds references to them, which must stay valid while the request is awaited.
QCoro::Task<std::optional<ScreenedCall>> screenedCallOfCall(std::shared_ptr<core::ApiClient> api, QString callId) {
  if (callId.isEmpty() || !api) co_return std::nullopt;
  // On a failure the link stays hidden; nothing is reported.
  QCoro::Task<QList<ScreenedCall>> fetching =
      platform::valueOr([&api, &callId] { return api->group<AssistantSessionsApi>().fetch({}, callId, false, 1); },
                        QList<ScreenedCall>(), "core.history", "no screened call: the link stays hidden");
  // The limit of 1 means that a call with several sessions yields the one the server lists first.
  const QList<ScreenedCall> page = co_await std::move(fetching);
  if (page.isEmpty()) co_return std::nullopt;
  co_return page.first();
}

// The match is exact and case-sensitive: "delivery" gives "app.assistant.intent_delivery",
// "Delivery" gives none. A new intent needs an entry in this set as well as a text under its key.
std::optional<QString> intentLabelKey(const QString& intent) {
  static const QSet<QString> labelled{QStringLiteral("abusive"),
                                      QStringLiteral("appointment"),
                                      QStringLiteral("bank_or_financial"),
                                      QStringLiteral("colleague_or_internal"),
                                      QStringLiteral("delivery"),
                                      QStringLiteral("emergency_claim"),
                                      QStringLiteral("existing_customer"),
                                      QStringLiteral("government"),
                                      QStringLiteral("job_applicant"),
                                      QStringLiteral("medical"),
                                      QStringLiteral("new_customer_enquiry"),
                                      QStringLiteral("personal"),
                                      QStringLiteral("sales_or_telemarketing"),
                                      QStringLiteral("school_or_childcare"),
                                      QStringLiteral("silent"),
                                      QStringLiteral("supplier_or_vendor"),
                                      QStringLiteral("utility_or_service")};
  if (!labelled.contains(intent)) return std::nullopt;
  return QStringLiteral("app.assistant.intent_") + intent;
}

// Several server words can share one outcome: "take" and "connected" both give "out_ring_me". The
// "app.screening." prefix is left to the caller.
QString screeningOutcomeKey(const QString& action) {
  static const QList<std::pair<QStringList, const char*>> table{
      {{QStringLiteral("ring_me"), QStringLiteral("connected"), QStringLiteral("take")}, "out_ring_me"},
      {{QStringLiteral("ring_mobile")}, "out_ring_mobile"},
      {{QStringLiteral("ring_colleague"), QStringLiteral("forward")}, "out_ring_colleague"},
      {{QStringLiteral("take_message")}, "out_take_message"},
      {{QStringLiteral("send_to_voicemail"), QStringLiteral("voicemail")}, "out_voicemail"},
      {{QStringLiteral("say_and_hangup"), QStringLiteral("polite")}, "out_say_and_hangup"},
      {{QStringLiteral("decline_and_block"), QStringLiteral("blocked"), QStringLiteral("block")}, "out_blocked"},
      {{QStringLiteral("send_sms")}, "out_send_sms"},
      {{QStringLiteral("offer_callback")}, "out_offer_callback"},
      {{QStringLiteral("run_flow")}, "out_run_flow"},
      {{QStringLiteral("budget")}, "out_budget"},
      {{QStringLiteral("caller_left"), QStringLiteral("caller_hung_up")}, "out_caller_left"},
  };
  // The first matching row wins, so a word must stay in one row only; a second entry further down
  // would have no effect.
  for (const auto& [actions, key] : table)
    if (actions.contains(action)) return QString::fromLatin1(key);
  // An empty or new action still gets a key, so the subtitle has an outcome to show when there is
  // no summary.
  return QStringLiteral("out_other");
}

// With intent "delivery", a blank summary and action "voicemail", the parts are the texts of
// "app.assistant.intent_delivery" and "app.screening.out_voicemail". Without a known intent there
// is one part and no separator.
QString screenedLinkSubtitle(const ScreenedCall& call, const std::function<QString(const QString&)>& text) {
  QStringList parts;
  if (const std::optional<QString> intent = intentLabelKey(call.intent)) parts.append(text(*intent));
  // Trimming comes before the emptiness check, so a summary of spaces alone falls back to the
  // outcome.
  const QString summary = call.summary.trimmed();
  parts.append(!summary.isEmpty() ? summary
                                  : text(QStringLiteral("app.screening.") + screeningOutcomeKey(call.actionTaken)));
  return parts.join(QStringLiteral(" \u00b7 "));
}

QString screenedCallRoute(const QString& id, bool wrong) {
  try {
    // The query is added after the id is encoded, so its "?" stays a separator: id "42" with wrong
    // set gives "/assistant/screened/42?wrong=1".
    return QStringLiteral("/assistant/screened/") + core::encodePathSegment(id) +
           (wrong ? QStringLiteral("?wrong=1") : QString());
  } catch (const core::InvalidPathSegment&) {
    return {};  // "", "." or "..": no page to open
  }
}

}  // namespace tarn::recents
