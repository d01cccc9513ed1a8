/*
 * Declares the page model that joins blocked ids with colleagues' names into a keyed list for the
 * view. The view calls start, then reads the rows and the flags, whose changes are announced
 * through the single changed signal; failed tells of reading the list and problem of unblocking.
 */
#pragma once
// The people the user blocked in chat, by the colleagues' names (the id when none is known),
// each with Unblock:
//   load     ChatBlockCalls.blockedUserIds, then the colleagues' names
//   unblock  ChatBlockCalls.unblockUser
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

struct BlockedRow {
  QString userId;
  QString name;
  bool operator==(const BlockedRow&) const = default;
};

QList<BlockedRow> blockedRows(const QStringList& ids, const QHash<QString, QString>& names);

class BlockedPeoplePage : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool problem READ problem NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit BlockedPeoplePage(QObject* parent = nullptr);
  ~BlockedPeoplePage() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<BlockedRow>& rowList() { return *rows_; }
  bool loaded() const { return ids_.has_value(); }
  bool failed() const { return failed_; }
  bool problem() const { return problem_; }
  // Counts rows, not ids: repeats count once, and it is 0 before the load.
  int count() const { return rows_->size(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void unblock(const QString& userId);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runUnblock(QString userId);
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<BlockedRow>> rows_;
  // No value until a read succeeds; an empty list means that nobody is blocked.
  std::optional<QStringList> ids_;
  QHash<QString, QString> names_;
  bool started_ = false;
  bool failed_ = false;
  bool problem_ = false;
  // Shared with the running tasks, which may outlive the page and must find out that it is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
