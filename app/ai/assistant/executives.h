#pragma once
// Executive and assistant screening: an executive chooses which callers ring the assistants
// first; an assistant sees the executives and, where allowed, switches their do-not-disturb.
//
//   ExecutivesApi::getSettings        GET   /me/executive
//   ExecutivesApi::listExecutives     GET   /me/executives?cursor&limit=100
//   ExecutivesApi::listAllExecutives  the pages above, at most 20
//   ExecutivesApi::updateSettings     PATCH /me/executive, If-Match "*", both keys always written
//   ExecutivesApi::setExecutiveStatus PATCH /me/executives/{user_id}/status {"kind", "status_id": null,
//                                     "temporary": null}
// Every call throws the HTTP client's failure; loadExecutiveOverview never fails.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/server_model_enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace tarn::ai {

#define TARN_EXECUTIVE_STATUS(F) \
  F(QString, kind, "kind")       \
  F(QString, name, "name")       \
  F(QString, statusId, "status_id")
struct ExecutiveStatus {
  TARN_RECORD(ExecutiveStatus, TARN_EXECUTIVE_STATUS)
  TARN_RECORD_JSON(ExecutiveStatus)
};

#define TARN_ASSISTANT_LINK(F)                      \
  F(std::optional<QString>, extension, "extension") \
  F(QString, name, "name")                          \
  F(QString, userId, "user_id")                     \
  F(bool, canControlStatus, "can_control_status")
struct AssistantLink {
  TARN_RECORD(AssistantLink, TARN_ASSISTANT_LINK)
  TARN_RECORD_JSON(AssistantLink)
};

using ScreeningChoice = types::WireEnum<types::ScreeningDto>;

#define TARN_EXECUTIVE_LINK(F)                      \
  F(std::optional<QString>, extension, "extension") \
  F(QString, name, "name")                          \
  F(QString, userId, "user_id")                     \
  F(bool, canControlStatus, "can_control_status")   \
  F(ScreeningChoice, screening, "screening")        \
  F(std::optional<ExecutiveStatus>, status, "status")
struct ExecutiveLink {
  TARN_RECORD(ExecutiveLink, TARN_EXECUTIVE_LINK)
  TARN_RECORD_JSON(ExecutiveLink)
  bool dnd() const { return status && status->kind == u"dnd"; }
};

#define TARN_EXECUTIVE_SETTINGS(F)                  \
  F(QList<AssistantLink>, assistants, "assistants") \
  F(QStringList, privateCallers, "private_callers") \
  F(ScreeningChoice, screening, "screening")
struct ExecutiveSettings {
  TARN_RECORD(ExecutiveSettings, TARN_EXECUTIVE_SETTINGS)
  TARN_RECORD_JSON(ExecutiveSettings)
};

struct ExecutivesPage {
  QList<ExecutiveLink> items;
  std::optional<QString> nextCursor;
  static ExecutivesPage fromJson(const QJsonObject& o);
};

// Both keys are always written; none is JSON null (the server keeps that value).
struct ExecutiveSettingsUpdate {
  std::optional<QStringList> privateCallers;
  std::optional<types::ScreeningDto> screening;
  // Throws types::WireValueError for the unknown screening member.
  QJsonObject toJson() const;
};

class ExecutivesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<ExecutiveSettings> getSettings() const;
  QCoro::Task<ExecutivesPage> listExecutives(std::optional<QString> cursor) const;
  QCoro::Task<QList<ExecutiveLink>> listAllExecutives() const;
  QCoro::Task<ExecutiveSettings> updateSettings(ExecutiveSettingsUpdate update) const;
  // kind "dnd" or "available"; the reply (the executive's status state) is not read.
  QCoro::Task<void> setExecutiveStatus(QString userId, QString kind) const;
};

struct LoadProblem {
  bool outdated = false;  // the server is too old for the call
  QString text;
  bool operator==(const LoadProblem&) const = default;
};

struct ExecutiveOverview {
  std::optional<ExecutiveSettings> settings;
  std::optional<QList<ExecutiveLink>> executives;
  std::optional<LoadProblem> settingsProblem;
  std::optional<LoadProblem> executivesProblem;
  bool operator==(const ExecutiveOverview&) const = default;
};

LoadProblem toLoadProblem(std::exception_ptr error);
// Both loads at once, each failure kept beside the other's result.
QCoro::Task<ExecutiveOverview> loadExecutiveOverview(const ExecutivesApi& api);
// The active account's data; invalidating it loads again.
extern const platform::FutureProvider<ExecutiveOverview> executiveOverviewProvider;

// What the screen shows, by the first rule that holds.
enum class ExecutiveView { outdated, fullError, none, list };
ExecutiveView executiveViewOf(const ExecutiveOverview& data);

}  // namespace tarn::ai
