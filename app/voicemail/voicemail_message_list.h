#pragma once
// VoicemailMessageList: the messages of the voicemail screen's selected mailbox and folder
// (state.messages in QML), as a paged list and its rows: each row's subtitle (who handles it in
// a shared mailbox, by the members' names) and menu follow the mailbox's rights. The screen opens
// a fresh list when the mailbox or folder changes; its rows' changes are the screen's `changed`.
// Threading: event loop only.

#include "app/core/http/paged_list.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::voicemail {

class VoicemailScreenState;

struct VoicemailRow {
  VoicemailMessage message;
  QString title;
  QString subtitle;
  QString duration;
  QVariantList choices;
  bool operator==(const VoicemailRow&) const = default;
};

class VoicemailMessageList : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the voicemail screen")
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  // "error", "loading", "rows" or "empty".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  // A page after the shown ones is on its way: the rows stay, the more button waits.
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  // The text key of why the page after the shown ones did not come ("" while nothing failed);
  // the rows stay and the more button tries again.
  Q_PROPERTY(QString moreProblem READ moreProblem NOTIFY changed)

 public:
  explicit VoicemailMessageList(VoicemailScreenState& screen);
  ~VoicemailMessageList() override;

  QAbstractItemModel* rows() const;
  QString phase() const;
  bool hasMore() const;
  bool loadingMore() const;
  QString moreProblem() const;

  Q_INVOKABLE void loadMore();

  // The listed messages (none before the first page), one by its id, and its row.
  QList<VoicemailMessage> items() const;
  std::optional<VoicemailMessage> messageOf(const QString& id) const;
  const VoicemailRow* rowOf(const QString& id) const;
  // The paged list the message actions change in place; none before the first open.
  core::PagedList<VoicemailMessage>* list() const { return list_.get(); }
  // A fresh list of the screen's selected mailbox and folder.
  void open();
  // The selected mailbox's members again (who handles a message): none outside a shared one.
  void loadMemberNames();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  void rebuildRows();

  VoicemailScreenState& screen_;
  QHash<QString, QString> memberNames_;
  std::shared_ptr<core::PagedList<VoicemailMessage>> list_;
  std::unique_ptr<platform::KeyedListModel<VoicemailRow, QString>> rows_;
};

}  // namespace tarn::voicemail
