#pragma once
// The state of the executive and assistant page ("/settings/executive", qml/ExecutiveScreen.qml):
// the data of executiveOverviewProvider turned into one of its views, the executive's screening
// panel (selection and busy, the selection kept across reloads) and a row per executive with its
// own busy flag. Texts go through `text` (textOr: the catalogue, else the English fallback).
// Threading: event loop only.

#include "app/ai/assistant/executives.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/async_value.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::ai {

struct ExecutiveRowItem {
  QString userId;
  QString name;
  QString subtitle;  // extension and status name, joined by " · "
  bool dnd = false;
  bool canControl = false;
  bool busy = false;
  bool operator==(const ExecutiveRowItem&) const = default;
};

class ExecutiveScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "failed" (the load itself failed), "outdated", "error" (both failed), "none", "list".
  Q_PROPERTY(QString view READ view NOTIFY changed)
  // The message of the full error view, or of the compact one above the list.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(bool compactError READ compactError NOTIFY changed)
  Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY changed)
  Q_PROPERTY(QString assistantNames READ assistantNames NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  Q_PROPERTY(bool panelBusy READ panelBusy NOTIFY changed)
  Q_PROPERTY(QAbstractItemModel* executives READ executives CONSTANT)
  Q_PROPERTY(int executiveCount READ executiveCount NOTIFY changed)

 public:
  explicit ExecutiveScreenState(QObject* parent = nullptr);
  ~ExecutiveScreenState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // "off", "external" or "all"; nothing while the panel is busy.
  Q_INVOKABLE void choose(const QString& wire);
  Q_INVOKABLE void toggle(const QString& userId);
  // textOr over the run's catalogue; `revision` only makes bindings follow the catalogue.
  Q_INVOKABLE QString text(const QString& key, const QString& fallback, const QVariantMap& values = {},
                           int revision = 0) const;

  QString view() const;
  QString errorMessage() const;
  bool compactError() const;
  bool hasPanel() const;
  QString assistantNames() const;
  QString selected() const { return selected_; }
  bool panelBusy() const { return panelBusy_; }
  QAbstractItemModel* executives() const;
  int executiveCount() const;
  const platform::KeyedListModel<ExecutiveRowItem, QString>& rows() const { return *rows_; }

 signals:
  void changed();
  // The toast to show, as its text.
  void notice(const QString& text);

 private:
  void follow(const platform::AsyncValue<ExecutiveOverview>& value);
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<ExecutiveRowItem, QString>> rows_;
  platform::AsyncValue<ExecutiveOverview> state_ = platform::AsyncValue<ExecutiveOverview>::loading();
  QString selected_;
  bool selectionSet_ = false;
  bool panelBusy_ = false;
  QSet<QString> busy_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
