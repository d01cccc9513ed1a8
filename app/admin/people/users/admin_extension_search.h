#pragma once
// The devices tab's extension search: every extension (ten pages of 200 at most, `incomplete`
// when the cap cut the list), sorted by number as plain text, and the rows that match a query.
//   extensionMatches     the query (trimmed, lower case) is empty, or the number holds it as
//                        typed, or the lower-cased display name holds it
//   extensionRowsProvider the rows, failures as ApiError; invalidate to reload
//   AdminExtensionSearchState  the page: the query, the matching rows, the last good rows kept
//                        through a failed reload (an error shows only while none were loaded)
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
struct ExtensionRecord;
}

namespace tarn::admin {

struct ExtensionSearchRow {
  QString id;
  QString number;
  QString displayName;
  QString kind;  // as the server sends it; anything but "user" counts as "other"
  bool operator==(const ExtensionSearchRow&) const = default;
};

struct ExtensionRows {
  QList<ExtensionSearchRow> rows;
  bool incomplete = false;
  bool operator==(const ExtensionRows&) const = default;
};

ExtensionSearchRow extensionSearchRowOf(const core::ExtensionRecord& record);
// By number, code-unit order ("1000" before "200").
void sortExtensionRows(QList<ExtensionSearchRow>& rows);
QString normaliseExtensionQuery(const QString& typed);
bool extensionMatches(const ExtensionSearchRow& row, const QString& query);
// The numbers in use, in the rows' order (for suggestExtensionNumber).
QStringList extensionNumbers(const QList<ExtensionSearchRow>& rows);

QCoro::Task<ExtensionRows> loadExtensionRows(std::shared_ptr<core::ApiClient> api);

extern const platform::FutureProvider<ExtensionRows> extensionRowsProvider;

struct ExtensionRowView {
  QString id;
  QString title;
  QString subtitleKey;  // "app.admin.ext_kind_user" | "app.admin.ext_kind_other"
  QString number;
  bool avatar = false;  // a person's avatar, else the device badge
  QString openTitle;    // the devices page's title: number, " · ", display name
  bool operator==(const ExtensionRowView&) const = default;
};
ExtensionRowView extensionRowView(const ExtensionSearchRow& row);

class AdminExtensionSearchState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool incomplete READ incomplete NOTIFY changed)
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)

 public:
  explicit AdminExtensionSearchState(QObject* parent = nullptr);
  ~AdminExtensionSearchState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ExtensionRowView>& rows() { return *rows_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool incomplete() const { return all_ && all_->incomplete; }
  bool reloading() const { return reloading_; }
  QString query() const { return query_; }
  void setQuery(const QString& typed);

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();

 signals:
  void changed();
  void reloaded();

 private:
  void show();

  std::unique_ptr<platform::KeyedListModel<ExtensionRowView>> rows_;
  std::optional<ExtensionRows> all_;
  QString errorKey_;
  QString query_;
  bool reloading_ = false;
  bool started_ = false;
};

}  // namespace tarn::admin
