#pragma once
// When to ask a satisfied user whether they like the app: after enough good calls (hung up
// after at least 20 s connected) and days of use, at most once in 90 days. The record kept on
// the device under "velk.review_state" reads loosely (a missing key, a key of another type or
// unreadable text gives its default) and is written whole.
// This Linux host has no system review prompt (the host's review channel is not implemented),
// so the question itself is never shown here; these are the rules any host follows.
// Threading: event loop only.

#include "app/call/media/call_info.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <optional>

namespace tarn::status {

inline constexpr auto kReviewStateKey = "velk.review_state";

struct ReviewState {
  std::optional<QDateTime> firstSeen;
  int goodCalls = 0;
  std::optional<QDateTime> lastAsked;
  bool operator==(const ReviewState&) const = default;

  static ReviewState fromJsonText(const QByteArray& text);
  QByteArray toJsonText() const;  // every key, null where none
};

bool isGoodCall(const call::CallInfo& ended, const QDateTime& now);
bool isReviewDue(const ReviewState& state, const QDateTime& now);

// What one ended call does to the record: a good call counts up, an end other than a hang-up
// starts the count again, a short or never-connected hang-up changes nothing. `ask` when the
// question is due now (the caller then checks that the system can show it and that no call is
// live, and records the question with askedAt()).
struct ReviewStep {
  ReviewState state;
  bool changed = false;
  bool ask = false;
};
ReviewStep reviewAfterCall(ReviewState state, const call::CallInfo& ended, const QDateTime& now);
// The record once the question was put: the count back at 0, asked now.
ReviewState askedAt(ReviewState state, const QDateTime& now);

}  // namespace tarn::status
