#pragma once
// The states of the inbox's sheets: the routing sheet (users, or the four route kinds with
// their targets, from InboxRepository::loadRouteTargets) and the WhatsApp template form (the
// channel's sendable provider templates, the placeholders' preview and when it may be sent).
// Each loads when started and keeps its result only while shown.
// Threading: event loop only.

#include "app/inbox/team/inbox_records.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::inbox {

class InboxRoutingSheetState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
 public:
  using ViewModel::ViewModel;
  ~InboxRoutingSheetState() override { alive_.end(); }
  Q_INVOKABLE void start();
  // [{id, label}] of a kind ("user", "queue", "ring_group", "extension").
  Q_INVOKABLE QVariantList targets(const QString& kind) const;
  bool loading() const { return !targets_; }
  void setTargets(RouteTargets t) { targets_ = std::move(t), emit changed(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> run();
  platform::Lifetime alive_;
  std::optional<RouteTargets> targets_;
};

// The preview: {{n}} (blanks allowed inside) replaced by the trimmed n-th value when not empty.
QString templatePreview(const QString& body, const QStringList& values);
// Whether a filled form may be sent.
bool templateSendable(const MessageTemplate& t, const QStringList& values, const QString& header, bool hasFile,
                      const QStringList& buttons);

// A sendable template of the form's list, by name and language; its row is its index for
// templateAt, preview and sendable.
struct TemplateRow {
  QString key;  // "name/language"
  QString name;
  QString language;
  QString body;
  bool operator==(const TemplateRow&) const = default;
};

// The template the form has chosen, as the form shows it (all empty for no choice).
struct WhatsAppTemplateChoice {
  Q_GADGET
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString language MEMBER language)
  Q_PROPERTY(QString body MEMBER body)
  Q_PROPERTY(QString headerFormat MEMBER headerFormat)
  Q_PROPERTY(bool headerParameter MEMBER headerParameter)
  Q_PROPERTY(QString headerText MEMBER headerText)
  Q_PROPERTY(bool needsFile MEMBER needsFile)
  Q_PROPERTY(int parameterCount MEMBER parameterCount)
  Q_PROPERTY(QList<int> buttons MEMBER buttons)  // the parameter index of each button
  QML_VALUE_TYPE(whatsAppTemplateChoice)

 public:
  QString name, language, body, headerFormat;
  bool headerParameter = false;
  QString headerText;
  bool needsFile = false;
  int parameterCount = 0;
  QList<int> buttons;
  bool operator==(const WhatsAppTemplateChoice&) const = default;
};

class WhatsAppTemplateFormState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // Roles templateName, language, body.
  Q_PROPERTY(QAbstractListModel* templates READ templatesModel CONSTANT)
  Q_PROPERTY(int templateCount READ templateCount NOTIFY changed)
 public:
  explicit WhatsAppTemplateFormState(QObject* parent = nullptr);
  ~WhatsAppTemplateFormState() override { alive_.end(); }
  Q_INVOKABLE void start(const QString& channelId);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE tarn::inbox::WhatsAppTemplateChoice templateAt(int index) const;
  Q_INVOKABLE QString preview(int index, const QStringList& values) const;
  Q_INVOKABLE bool sendable(int index, const QStringList& values, const QString& header, bool hasFile,
                            const QStringList& buttons) const;
  // True when a picked header file is over 16,777,216 bytes.
  Q_INVOKABLE bool fileTooBig(const QUrl& file) const;
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  const QList<TemplateRow>& templates() const { return rows_.items(); }
  QAbstractListModel* templatesModel() { return &rows_; }
  int templateCount() const { return rows_.size(); }
  void setTemplates(QList<MessageTemplate> list);

 signals:
  void changed();

 private:
  QCoro::Task<void> run(bool refresh);
  platform::Lifetime alive_;
  QString channelId_;
  bool loading_ = true;
  bool failed_ = false;
  QList<MessageTemplate> templates_;
  platform::KeyedListModel<TemplateRow> rows_;
};

}  // namespace tarn::inbox
