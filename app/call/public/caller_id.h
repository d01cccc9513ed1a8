#pragma once
// The outbound numbers the server lets the user present, the user's choice among them (a
// default and a withhold flag) and the choices remembered per dialled number, kept in the
// active account's slice of the secure store. The phone asks chooseCallerId for every call.
//
// Threading: event loop only. The controller is rebuilt with every account epoch; the withhold
// flag lives only as long as the controller.

#include "app/core/records/record.h"
#include "app/platform/async/promise.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call {

#define TARN_CALLER_ID_NUMBER(F)                 \
  F(bool, active, "active")                      \
  F(QDateTime, createdAt, "created_at")          \
  F(QString, id, "id")                           \
  F(bool, isDefault, "is_default")               \
  F(QString, label, "label")                     \
  F(QString, number, "number")                   \
  F(std::optional<QString>, trunkId, "trunk_id") \
  F(QDateTime, updatedAt, "updated_at")          \
  F(QString, userId, "user_id")                  \
  F(double, version, "version")
struct CallerIdNumber {
  TARN_RECORD(CallerIdNumber, TARN_CALLER_ID_NUMBER)
  TARN_RECORD_JSON(CallerIdNumber)
};

#define TARN_CALLER_ID_LIST(F) F(QList<CallerIdNumber>, items, "items")
struct CallerIdList {
  TARN_RECORD(CallerIdList, TARN_CALLER_ID_LIST)
  TARN_RECORD_JSON(CallerIdList)
};

struct CallerIdOption {
  QString number;
  QString label;
  bool isDefault = false;
  bool operator==(const CallerIdOption&) const = default;
};

struct CallerIdChoice {
  std::optional<QString> number;  // none: the server's default
  bool withheld = false;
  bool operator==(const CallerIdChoice&) const = default;
};

struct CallerIdPreference {
  std::optional<QString> number;
  QMap<QString, QString> byNumber;  // dialled digits -> caller ID
  bool operator==(const CallerIdPreference&) const = default;
};

// Stored as {"by_number": {...}, "number": text or null}; anything unreadable is the empty one.
QString encodeCallerIdPreference(const CallerIdPreference& preference);
CallerIdPreference decodeCallerIdPreference(const std::optional<QString>& text);

QString digitsOnly(const QString& text);
// The active items, in the server's order.
QList<CallerIdOption> callerIdOptionsOf(const CallerIdList& list);
// How a caller ID is named on screen: "<label> (<number>)" for an offered number with a label,
// else the number as it is.
QString callerIdLabel(const QList<CallerIdOption>& options, const QString& number);

// GET /api/v1/me/caller-ids.
QCoro::Task<CallerIdList> fetchCallerIds(std::shared_ptr<core::ApiClient> api);

class CallerIdController final : public platform::Notifier<CallerIdChoice> {
 public:
  CallerIdChoice build(platform::Ref& ref) override;

  void setWithheld(bool withheld);
  void setDefault(std::optional<QString> number);
  // A dialled number without digits remembers nothing.
  void rememberFor(const QString& dialled, std::optional<QString> callerId);
  void forgetAll();
  std::optional<QString> lookupByDigits(const QString& dialled) const;
  const CallerIdPreference& preference() const { return kept_; }
  // Resolves once the stored preference has been read (or could not be).
  QCoro::Task<void> loaded() const;

 private:
  QCoro::Task<void> load(quint64 epoch);
  void save();

  platform::ProviderContainer* container_ = nullptr;
  CallerIdPreference kept_;
  QMap<QString, std::optional<QString>> madeSinceBuild_;
  bool changedByUser_ = false;
  quint64 epoch_ = 0;
  platform::Promise<void> loadDone_;
};

// The caller ID for an outgoing call: the remembered one for the number, else the chosen
// default; dropped (the server's default applies) when it is not among the options or is the
// default option. Without options (loading or failed) the choice goes unchecked.
std::optional<QString> chooseCallerId(const CallerIdController& controller, const QString& number,
                                      const std::optional<QList<CallerIdOption>>& options);

extern const platform::NotifierProvider<CallerIdController> callerIdControllerProvider;
// Empty without a user sign-in, and on any failure.
extern const platform::FutureProvider<QList<CallerIdOption>> callerIdOptionsProvider;

}  // namespace tarn::call
