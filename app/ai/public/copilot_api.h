#pragma once
// The copilot's wire records, the views the screens hold, and its REST group:
//   GET  /api/v1/me/copilot                         {"available", "scope"}
//   POST /api/v1/copilot/ask                        {"history", "language": null, "message"}
//   POST /api/v1/copilot/change-sets/{id}/apply     (also /discard, /undo): the change set
// Readers are strict: a required key that is missing or of another kind throws DecodeError.
// Change-set ids go into the path as single encoded segments. Threading: event loop only.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ai {

inline constexpr int kCopilotHistoryLimit = 12;
// The longest question, in UTF-16 units.
inline constexpr int kCopilotInputLimit = 4000;

struct FieldChangeView {
  QString field;
  std::optional<QString> before;
  std::optional<QString> after;
  bool operator==(const FieldChangeView&) const = default;
};

struct StepResultView {
  bool ok = false;
  int status = 0;
  bool undone = false;
  std::optional<QString> detail;      // the wire detail, else its code
  std::optional<QString> undoDetail;  // the wire undo_detail, else undo_code
  bool operator==(const StepResultView&) const = default;
};

struct ChangeSetStepView {
  int index = 0;
  QString summary;
  QString method;
  QString path;
  QString permission;  // shown with method and path before an apply or undo
  QString undo;
  QList<FieldChangeView> changes;
  std::optional<StepResultView> result;
  bool operator==(const ChangeSetStepView&) const = default;
};

struct ChangeSetView {
  QString id;
  QString status;
  QList<ChangeSetStepView> steps;
  bool undoable = false;
  bool operator==(const ChangeSetView&) const = default;

  // A change set as the server sends it (apply, discard, undo and an ask's change_set).
  static ChangeSetView fromJson(const QJsonObject& o);
};

struct CopilotAnswer {
  QString answer;
  QStringList lookups;  // the tools the copilot looked things up with, in reply order
  std::optional<ChangeSetView> changeSet;
  bool operator==(const CopilotAnswer&) const = default;

  static CopilotAnswer fromJson(const QJsonObject& reply);
};

struct CopilotTurn {
  bool fromUser = false;
  QString text;
  std::optional<CopilotAnswer> answer;  // copilot turns only
  bool operator==(const CopilotTurn&) const = default;
};

// The ask's body: the last 12 turns of `history` as {role, text}, language null, the question.
QJsonObject copilotAskBody(const QString& question, const QList<CopilotTurn>& history);
// A field change's value as display text: none stays none, a string as it is, a number in
// decimal, a bool "true"/"false", anything else its compact JSON text.
std::optional<QString> fieldChangeText(const QJsonValue& value);

class CopilotApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The reply's "available" ("scope" is read and not used).
  QCoro::Task<bool> availability() const;
  QCoro::Task<CopilotAnswer> ask(QJsonObject body) const;
  QCoro::Task<ChangeSetView> applyChangeSet(QString id) const;
  QCoro::Task<ChangeSetView> discardChangeSet(QString id) const;
  QCoro::Task<ChangeSetView> undoChangeSet(QString id) const;

 private:
  QCoro::Task<ChangeSetView> act(QString id, QString action) const;
};

}  // namespace tarn::ai
