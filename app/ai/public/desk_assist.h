#pragma once
// The desk assistant: the newest screening of the signed-in user as the desktop's toast shows
// it, folded from the realtime topic "screening" on its own stream, and the commands the toast
// sends (device "Mac", a base-36 time-and-random command id). It claims nothing: a call taken
// from the toast rings the user's devices like any call. Text from events is cleaned as the
// live store cleans it, and the session id must be a UUID (kept in lower case).
// Threading: event loop only.

#include "app/ai/public/desk_assist_call.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantRepository;

struct DeskAssistTurn {
  QString who;  // "caller", "assistant" or "owner"
  QString text;
  bool operator==(const DeskAssistTurn&) const = default;
};

struct DeskAssistQuestion {
  QString questionId;
  QString text;
  QStringList options;
  bool operator==(const DeskAssistQuestion&) const = default;
};

struct DeskAssistCall {
  QString id;
  QString peer;
  QString state = QStringLiteral("listening");
  QList<DeskAssistTurn> turns;
  qint64 turnsDropped = 0;  // the oldest turns no longer kept (turns[i] is turn turnsDropped + i)
  QString partial;
  QString intent, summary, callerName;
  bool urgent = false;
  std::optional<DeskAssistQuestion> question;
  bool ended = false;
  QString action;
  std::optional<QString> ackReason;
  qint64 seq = 0;
  bool operator==(const DeskAssistCall&) const = default;
};

struct DeskAssistState {
  std::optional<DeskAssistCall> call;
  bool busy = false;
  bool failed = false;
  bool operator==(const DeskAssistState&) const = default;
};

inline constexpr int kDeskAssistTurns = 12;

std::optional<DeskAssistCall> foldDeskAssistEvent(const std::optional<DeskAssistCall>& current, const QString& type,
                                                  const QJsonObject& data);

// Trimmed: not empty, at most 160 code points, no "http://", "https://" or "www." in any case.
bool isSayableText(const QString& text);
// Trimmed: an optional "+", "*" or "#" and 1 to 16 digits.
bool isForwardTarget(const QString& text);
// The short keys after "app.deskassist.".
QString deskAssistStateKey(const QString& state);
std::optional<QString> deskAssistAckKey(const std::optional<QString>& reason);
// Microseconds since the epoch and a random 32-bit number, both in base 36, joined by "-".
QString deskCommandId(qint64 epochMicros);

class DeskAssistController final : public platform::Notifier<DeskAssistState> {
 public:
  DeskAssistState build(platform::Ref& ref) override;

  void onEvent(const QString& type, const QJsonObject& data);
  void dismiss();
  // False at once, sending nothing, without a call, on an ended one or while busy.
  QCoro::Task<bool> send(QString cmd, std::optional<QString> extension = {}, std::optional<QString> how = {},
                         std::optional<QString> questionId = {}, std::optional<QString> answerId = {},
                         std::optional<QString> mode = {}, std::optional<QString> text = {});
  QCoro::Task<bool> take();
  QCoro::Task<bool> reject(QString how);
  QCoro::Task<bool> answer(QString option);
  QCoro::Task<bool> say(QString text, bool natural);
  QCoro::Task<bool> forward(QString text);

 private:
  std::shared_ptr<AssistantRepository> repo_;
};

extern const platform::NotifierProvider<DeskAssistController> deskAssistProvider;

}  // namespace tarn::ai
