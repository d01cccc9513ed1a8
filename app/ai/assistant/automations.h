#pragma once
// Automations from the server's flow templates (route "/assistant/automations"):
//   GET  /api/v1/flows/templates?locale=            {"items": [template]}
//   POST /api/v1/flows/templates/{id}/install       {"enable": true, "inputs", "locale", "name": null}
// Records read strictly (DecodeError); template ids go into the path as one encoded segment.
// The screen's state lists the templates with their status; the install sheet's state collects
// the inputs and installs. Nothing is stored on the device. Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

struct AutomationChoice {
  QString label;
  QJsonValue value;
  bool operator==(const AutomationChoice&) const = default;
};

struct AutomationInput {
  QList<AutomationChoice> choices;
  std::optional<QString> hint;
  QString key;
  QString kind;
  QString label;
  QString status;  // "ready", "missing", "choose", else free text
  QJsonValue value;
  bool operator==(const AutomationInput&) const = default;
};

struct AutomationTemplate {
  QString about;
  QString category;
  QString categoryName;
  QString id;
  QList<AutomationInput> inputs;
  QString name;
  bool ready = false;
  QString triggerType;
  bool operator==(const AutomationTemplate&) const = default;

  static AutomationTemplate fromJson(const QJsonObject& o);
  // "missing" when an input is missing, else "ready" when every input is, else "choose".
  QString status() const;
};

struct AutomationInstallResult {
  bool enabled = false;
  QString flowId;
  QString name;
  QString templateId;
  int versionNo = 0;
  static AutomationInstallResult fromJson(const QJsonObject& o);
};

// The values to send, by input key; none while the form is incomplete (a missing input, an
// empty or blank value, a choice that is not one of the choices). Ready inputs are not sent.
std::optional<QJsonObject> collectAutomationInputs(const AutomationTemplate& t, const QMap<QString, QString>& values);

class FlowsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<AutomationTemplate>> templates(std::optional<QString> locale) const;
  QCoro::Task<AutomationInstallResult> install(QString templateId, QJsonObject inputs, QString locale) const;
};

// The template rows: name, about, status.
class AutomationTemplatesModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, AboutRole, StatusRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(QList<AutomationTemplate> rows);
  const QList<AutomationTemplate>& rows() const { return rows_; }

 private:
  QList<AutomationTemplate> rows_;
};

class AutomationsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* templates READ templates CONSTANT)
  // "loading", "ready", "empty", "unavailable" (403/404), "failed".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The install sheet: the template being installed, its inputs as rows
  // [{key, label, hint, status, choices: [labels]}], the values typed or picked.
  // The sheet's rows change only when it opens or closes: a typed value keeps its field.
  Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
  Q_PROPERTY(QString sheetName READ sheetName NOTIFY sheetChanged)
  Q_PROPERTY(QString sheetAbout READ sheetAbout NOTIFY sheetChanged)
  Q_PROPERTY(QVariantList sheetInputs READ sheetInputs NOTIFY sheetChanged)
  Q_PROPERTY(bool canInstall READ canInstall NOTIFY changed)
  Q_PROPERTY(bool installing READ installing NOTIFY changed)
  Q_PROPERTY(bool installFailed READ installFailed NOTIFY changed)
 public:
  explicit AutomationsState(QObject* parent = nullptr);
  ~AutomationsState() override;

  QAbstractListModel* templates() { return &model_; }
  QString phase() const { return phase_; }
  bool loading() const { return loading_; }
  bool sheetOpen() const { return sheet_.has_value(); }
  QString sheetName() const { return sheet_ ? sheet_->name : QString(); }
  QString sheetAbout() const { return sheet_ ? sheet_->about : QString(); }
  QVariantList sheetInputs() const;
  bool canInstall() const { return sheet_ && !installing_ && collectAutomationInputs(*sheet_, values_).has_value(); }
  bool installing() const { return installing_; }
  bool installFailed() const { return failed_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void open(const QString& templateId);
  Q_INVOKABLE void setValue(const QString& key, const QString& value);
  Q_INVOKABLE void install();
  Q_INVOKABLE void closeSheet();

 signals:
  void changed();
  void sheetChanged();
  // The template's name once it was turned on (the screen shows the toast).
  void installed(const QString& name);

 private:
  QCoro::Task<void> fetch();
  QCoro::Task<void> send(AutomationTemplate t, QJsonObject inputs);
  QString locale() const;
  AutomationTemplatesModel model_;
  QString phase_ = QStringLiteral("loading");
  bool loading_ = false;
  std::optional<AutomationTemplate> sheet_;
  QMap<QString, QString> values_;
  bool installing_ = false;
  bool failed_ = false;
  int sheetGeneration_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
