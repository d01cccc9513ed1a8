/*
 * Fetches a preview of where a call would go under the user's forwarding, and words it as sections
 * of sentences. The provider family holds one preview for each set of assumptions, its key, and
 * loads it through ForwardingPreviewApi. Rendering is separate: renderForwardingPreview() takes a
 * loaded preview and builds each section from the steps of an outcome followed by its result, with
 * all wording going through the caller's PreviewText function. The keys asked for are remembered,
 * so that invalidateForwardingPreviews() can reach each of them.
 */
#include "app/callscreen/forwarding_preview.h"
#include "app/call/public/forwarding_previews.h"

#include "app/core/accounts/account_providers.h"

#include <set>
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/records/record_io.h"

#include <stdexcept>

namespace tarn::call::ui {

TARN_RECORD_DEFINE(PreviewAssumptions)
TARN_RECORD_DEFINE(PreviewStatus)
TARN_RECORD_DEFINE(PreviewTarget)
TARN_RECORD_DEFINE(PreviewStep)
TARN_RECORD_DEFINE(PreviewMobileLeg)
TARN_RECORD_DEFINE(PreviewResult)
TARN_RECORD_DEFINE(PreviewOutcome)
TARN_RECORD_DEFINE(PreviewEscalation)
TARN_RECORD_DEFINE(ForwardingPreview)

namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Keys are given without their common prefix: "result.busy" looks up app.fwdpreview.result.busy.
QString said(const PreviewText& text, const QString& key, const QVariantMap& args = {}) {
  return text(QStringLiteral("app.fwdpreview.") + key, args);
}

// A value this client does not know reads as the given member.
template <class E>
QString wireOr(const types::WireEnum<E>& v, E fallback) {
  // The wire name becomes part of a text key, so an unknown value must not get through. In
  // outcomeSentences() an unknown target reads as busy and an unknown condition as always.
  return types::toWire(v.isUnknown() ? fallback : v.value());
}

// Presence decides, not content: an empty string in the first still wins over the second.
QString firstOf(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (a) return *a;
  return b.value_or(QString());
}

QStringList resultSentences(const PreviewResult& r, const PreviewText& text) {
  using types::ResultKind;
  const QString extension = r.extension.value_or(QString());
  switch (r.kind.value()) {
    case ResultKind::ring: {
      QStringList out{said(text, QStringLiteral("result.ring"), {{QStringLiteral("extension"), extension}})};
      // A ringing extension may add a second sentence about the mobile: that it rings after
      // delaySecs, that the reason is own_did, which has a sentence of its own, or that it does
      // not ring and why.
      if (r.mobile) {
        const PreviewMobileLeg& m = *r.mobile;
        if (m.rings)
          out << said(
              text, QStringLiteral("result.mobile_rings"),
              {{QStringLiteral("number"), m.number.value_or(QString())}, {QStringLiteral("secs"), m.delaySecs}});
        else if (m.reason == QStringLiteral("own_did"))
          out << said(text, QStringLiteral("result.mobile_own_did"));
        else
          out << said(text, QStringLiteral("result.mobile_no"),
                      {{QStringLiteral("reason"), firstOf(m.reason, m.dialPlanReason)}});
      }
      return out;
    }
    case ResultKind::busy:
      return {said(text, QStringLiteral("result.busy"))};
    case ResultKind::unavailable:
      return {said(text, QStringLiteral("result.unavailable"))};
    case ResultKind::callOut:
      return {
          said(text, QStringLiteral("result.call_out"), {{QStringLiteral("number"), r.number.value_or(QString())}})};
    case ResultKind::voicemail:
      return {said(text, QStringLiteral("result.voicemail"), {{QStringLiteral("extension"), extension}})};
    case ResultKind::refused:
      // The dial plan's reason comes first here, the reverse of the mobile leg above.
      return {said(text, QStringLiteral("result.refused"),
                   {{QStringLiteral("reason"), firstOf(r.dialPlanReason, r.reason)}})};
    default:
      return {said(text, QStringLiteral("result.unknown"))};
  }
}

}  // namespace

// These four values are the assumptions the server works from. A new one has to be sent here and
// also take part in the ordering of the key, or two different questions would share one preview.
core::OptionalPairs forwardingPreviewQuery(const ForwardingPreviewKey& key) {
  return {{QStringLiteral("caller"), types::toWire(key.caller)},
          {QStringLiteral("status_id"), key.statusId},
          {QStringLiteral("registered"), flag(key.registered)},
          {QStringLiteral("in_call"), flag(key.inCall)}};
}

QStringList outcomeSentences(const PreviewOutcome& outcome, const PreviewText& text) {
  QStringList out;
  // The target and the condition are worded first and then put into the step's sentence as
  // arguments. Two steps that end in a ringing extension with a mobile leg give four lines: two
  // steps, the ring and the mobile.
  for (const PreviewStep& step : outcome.steps) {
    const QString target = said(text, QStringLiteral("target.") + wireOr(step.target.kind, types::TargetDtoKind::busy),
                                {{QStringLiteral("number"), step.target.number.value_or(QString())}});
    const QString when = said(text, QStringLiteral("when.") + wireOr(step.when, types::WhenDto::always));
    out << said(text, QStringLiteral("step"),
                {{QStringLiteral("extension"), step.extension},
                 {QStringLiteral("target"), target},
                 {QStringLiteral("when"), when}});
  }
  out << resultSentences(outcome.result, text);
  return out;
}

QList<PreviewSection> renderForwardingPreview(const ForwardingPreview& preview, const PreviewText& text) {
  QList<PreviewSection> sections{{said(text, QStringLiteral("arrival")), outcomeSentences(preview.onArrival, text)}};
  // The arrival section is always there; the ringing one appears only when it has lines.
  if (preview.whileRinging.isEmpty()) return sections;
  PreviewSection ringing{said(text, QStringLiteral("while_ringing")), {}};
  for (const PreviewEscalation& e : preview.whileRinging) {
    // A busy trigger wins even if a delay is set, and an unknown trigger counts as no answer. A
    // delay of 20 picks ringing.no_answer with secs 20, and a missing one picks
    // ringing.no_answer_plain. Only presence is tested, so a delay of 0 still picks
    // ringing.no_answer.
    const QString key = !e.trigger.isUnknown() && e.trigger.value() == types::WhenDto::busy
                            ? QStringLiteral("ringing.busy")
                        : e.afterSecs ? QStringLiteral("ringing.no_answer")
                                      : QStringLiteral("ringing.no_answer_plain");
    // The whole outcome, steps and result, is folded into this one line, its sentences parted by
    // semicolons.
    ringing.lines << said(text, key,
                          {{QStringLiteral("secs"), e.afterSecs.value_or(0)},
                           {QStringLiteral("outcome"), outcomeSentences(e.outcome, text).join(QStringLiteral("; "))}});
  }
  sections << ringing;
  return sections;
}

QCoro::Task<ForwardingPreview> ForwardingPreviewApi::forwardingPreview(ForwardingPreviewKey key) const {
  platform::RequestOptions request = compose(
      QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/forwarding/preview")), forwardingPreviewQuery(key));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return ForwardingPreview::fromJson(objectOf(reply));
}

namespace {
// Every key the family made a member for (the family keeps its members for its life, too).
std::set<ForwardingPreviewKey>& askedPreviewKeys() {
  // As a local static the set is built on first use, whatever the order in which namespace-scope
  // objects are initialised. It is shared by all containers of the process.
  static std::set<ForwardingPreviewKey> keys;
  return keys;
}
}  // namespace

const platform::Family<ForwardingPreviewKey, platform::FutureProvider<ForwardingPreview>> forwardingPreviewProvider(
    QStringLiteral("forwardingPreview"),
    [](const ForwardingPreviewKey& key) {
      // The key is noted when the member is made, before any preview loads. The loader returned
      // below keeps its own copy of the key, since it can run again long after this call.
      askedPreviewKeys().insert(key);
      return [key](platform::Ref& ref) -> QCoro::Task<ForwardingPreview> {
        const bool userSession = auth::hasUserSession(ref.watch(auth::authStateProvider));
        std::shared_ptr<core::ApiClient> api = userSession ? ref.watch(core::apiClientProvider) : nullptr;
        return [](std::shared_ptr<core::ApiClient> a, ForwardingPreviewKey k) -> QCoro::Task<ForwardingPreview> {
          // Being signed out is an error here, not an empty preview, which would render as if it
          // were a real answer.
          if (!a) throw std::runtime_error("not signed in");
          QCoro::Task<ForwardingPreview> asking = a->group<ForwardingPreviewApi>().forwardingPreview(std::move(k));
          co_return co_await std::move(asking);
        }(api, key);
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::call::ui

namespace tarn::call {

// Makes the container drop its previews for all keys asked so far, so that they are loaded anew
// when next needed. Calling the family inside the loop does not disturb it: the keys are already
// in the set, and inserting into a std::set leaves its iterators valid.
void invalidateForwardingPreviews(platform::ProviderContainer& container) {
  // Invalidating a member the container never built is a no-op.
  for (const ui::ForwardingPreviewKey& key : ui::askedPreviewKeys())
    container.invalidate(ui::forwardingPreviewProvider(key));
}

}  // namespace tarn::call
