#pragma once
// What the server says happens to a call that arrives now, for one of the user's statuses:
// the routing steps on arrival, where it ends, and what follows while it rings. Asked for under
// three assumptions the user picks (who calls, phones offline, already on a call) and rendered
// as short sentences of the "app.fwdpreview." texts.
//   GET /api/v1/me/forwarding/preview?caller=&status_id=&registered=&in_call=
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/server_model_enums.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <tuple>

namespace tarn::call::ui {

#define TARN_PREVIEW_ASSUMPTIONS(F)               \
  F(bool, inCall, "in_call")                      \
  F(QString, otherExtensions, "other_extensions") \
  F(bool, registered, "registered")

struct PreviewAssumptions {
  TARN_RECORD(PreviewAssumptions, TARN_PREVIEW_ASSUMPTIONS)
  TARN_RECORD_JSON(PreviewAssumptions)
};

#define TARN_PREVIEW_STATUS(F)                           \
  F(QString, id, "id")                                   \
  F(types::WireEnum<types::StatusKindDto>, kind, "kind") \
  F(QString, name, "name")                               \
  F(types::WireEnum<types::VoicemailGreetingDto>, voicemailGreeting, "voicemail_greeting")

struct PreviewStatus {
  TARN_RECORD(PreviewStatus, TARN_PREVIEW_STATUS)
  TARN_RECORD_JSON(PreviewStatus)
};

#define TARN_PREVIEW_TARGET(F)                           \
  F(types::WireEnum<types::TargetDtoKind>, kind, "kind") \
  F(std::optional<QString>, number, "number")

struct PreviewTarget {
  TARN_RECORD(PreviewTarget, TARN_PREVIEW_TARGET)
  TARN_RECORD_JSON(PreviewTarget)
};

#define TARN_PREVIEW_STEP(F)                  \
  F(QString, extension, "extension")          \
  F(std::optional<QString>, status, "status") \
  F(PreviewTarget, target, "target")          \
  F(types::WireEnum<types::WhenDto>, when, "when")

struct PreviewStep {
  TARN_RECORD(PreviewStep, TARN_PREVIEW_STEP)
  TARN_RECORD_JSON(PreviewStep)
};

#define TARN_PREVIEW_MOBILE_LEG(F)                              \
  F(std::optional<QString>, callClass, "call_class")            \
  F(bool, confirm, "confirm")                                   \
  F(int, delaySecs, "delay_secs")                               \
  F(std::optional<QString>, dialPlanReason, "dial_plan_reason") \
  F(std::optional<QString>, number, "number")                   \
  F(std::optional<QString>, reason, "reason")                   \
  F(bool, rings, "rings")

struct PreviewMobileLeg {
  TARN_RECORD(PreviewMobileLeg, TARN_PREVIEW_MOBILE_LEG)
  TARN_RECORD_JSON(PreviewMobileLeg)
};

#define TARN_PREVIEW_RESULT(F)                                  \
  F(std::optional<QString>, callClass, "call_class")            \
  F(std::optional<QString>, dialPlanReason, "dial_plan_reason") \
  F(std::optional<QString>, extension, "extension")             \
  F(types::WireEnum<types::ResultKind>, kind, "kind")           \
  F(std::optional<PreviewMobileLeg>, mobile, "mobile")          \
  F(std::optional<QString>, number, "number")                   \
  F(std::optional<QString>, reason, "reason")                   \
  F(std::optional<int>, ringTimeoutSecs, "ring_timeout_secs")   \
  F(std::optional<int>, sipStatus, "sip_status")

struct PreviewResult {
  TARN_RECORD(PreviewResult, TARN_PREVIEW_RESULT)
  TARN_RECORD_JSON(PreviewResult)
};

#define TARN_PREVIEW_OUTCOME(F)      \
  F(PreviewResult, result, "result") \
  F(QList<PreviewStep>, steps, "steps")

struct PreviewOutcome {
  TARN_RECORD(PreviewOutcome, TARN_PREVIEW_OUTCOME)
  TARN_RECORD_JSON(PreviewOutcome)
};

#define TARN_PREVIEW_ESCALATION(F)               \
  F(std::optional<int>, afterSecs, "after_secs") \
  F(PreviewOutcome, outcome, "outcome")          \
  F(PreviewTarget, target, "target")             \
  F(types::WireEnum<types::WhenDto>, trigger, "trigger")

struct PreviewEscalation {
  TARN_RECORD(PreviewEscalation, TARN_PREVIEW_ESCALATION)
  TARN_RECORD_JSON(PreviewEscalation)
};

#define TARN_FORWARDING_PREVIEW(F)                       \
  F(PreviewAssumptions, assumptions, "assumptions")      \
  F(types::WireEnum<types::CallerDto>, caller, "caller") \
  F(QString, extension, "extension")                     \
  F(PreviewOutcome, onArrival, "on_arrival")             \
  F(PreviewStatus, status, "status")                     \
  F(QList<PreviewEscalation>, whileRinging, "while_ringing")

struct ForwardingPreview {
  TARN_RECORD(ForwardingPreview, TARN_FORWARDING_PREVIEW)
  TARN_RECORD_JSON(ForwardingPreview)
};

// The assumptions an explanation is asked under.
struct ForwardingPreviewKey {
  types::CallerDto caller = types::CallerDto::valueExternal;
  bool inCall = false;
  bool registered = true;
  std::optional<QString> statusId;
  auto tie() const { return std::tie(caller, inCall, registered, statusId); }
  bool operator<(const ForwardingPreviewKey& o) const { return tie() < o.tie(); }
  bool operator==(const ForwardingPreviewKey& o) const { return tie() == o.tie(); }
};

// The query of the request; a status id of none is left out.
core::OptionalPairs forwardingPreviewQuery(const ForwardingPreviewKey& key);

// One titled block of the explanation.
struct PreviewSection {
  QString title;
  QStringList lines;
  bool operator==(const PreviewSection&) const = default;
};

// Looks a key up (the "app.fwdpreview." prefix already added) and fills its {placeholders}.
using PreviewText = std::function<QString(const QString& key, const QVariantMap& args)>;

QStringList outcomeSentences(const PreviewOutcome& outcome, const PreviewText& text);
// "arrival", then "while_ringing" when something follows while it rings.
QList<PreviewSection> renderForwardingPreview(const ForwardingPreview& preview, const PreviewText& text);

class ForwardingPreviewApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<ForwardingPreview> forwardingPreview(ForwardingPreviewKey key) const;
};

// The explanation per set of assumptions, asked while some view shows it. Fails while signed
// out, on any failed request and on an unreadable reply.
extern const platform::Family<ForwardingPreviewKey, platform::FutureProvider<ForwardingPreview>>
    forwardingPreviewProvider;

}  // namespace tarn::call::ui
