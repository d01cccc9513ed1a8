#pragma once
// The blocklist page's state for QML (CallBlocksScreen.qml, route "/settings/blocklist"): the
// user's own call blocks as rows in the server's order, the load failure and whether it comes
// from a server without the list, the sheet that adds or changes a rule, and removing one. The
// list is read again after every change that reached the server.
// Threading: event loop only.

#include "app/core/history/call_blocks.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::recents {

class CallBlockForm;

struct CallBlockRow {
  CallBlock block;
  QString title;
  QString subtitle;
  bool operator==(const CallBlockRow&) const = default;
};

class CallBlocksState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The title of the failure placeholder ("" while none shows) and whether a retry can help.
  Q_PROPERTY(QString failureKey READ failureKey NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  // A rule came from a server too old to change rules.
  Q_PROPERTY(bool outdated READ outdated NOTIFY changed)
  Q_PROPERTY(tarn::recents::CallBlockForm* form READ form CONSTANT)

 public:
  explicit CallBlocksState(QObject* parent = nullptr);
  ~CallBlocksState() override;

  QAbstractItemModel* rows() const;
  int count() const;
  bool loading() const { return state_.isLoading() && !state_.hasValue(); }
  QString failureKey() const;
  bool canRetry() const;
  bool outdated() const;
  CallBlockForm* form() const { return form_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // The sheet for a new rule, or for the rule of this id (not for a rule of an old server).
  Q_INVOKABLE void add();
  Q_INVOKABLE void edit(const QString& id);
  Q_INVOKABLE void remove(const QString& id);

 signals:
  void changed();
  // The sheet is filled in and opens.
  void sheetRequested();
  // The toast to show: the text key.
  void notice(const QString& key);

 private:
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<CallBlockRow, QString>> rows_;
  platform::AsyncValue<QList<CallBlock>> state_ = platform::AsyncValue<QList<CallBlock>>::loading();
  CallBlockForm* form_ = nullptr;
  bool started_ = false;
};

}  // namespace tarn::recents
