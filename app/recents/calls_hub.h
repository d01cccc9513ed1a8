#pragma once
// CallsHub: the state behind the calls tab's list. It walks the server's call history page by
// page (missed calls only in the missed segment), merges the device's records that the server
// does not have yet, leaves out the calls the user deleted here, puts the voice messages among
// the calls of "all", applies the search and shows the result as rows of a keyed list model,
// newest first, each with its day for the headers.
// A change between "all" and "missed" restarts the walk; every load carries a generation and a
// late result of an older one is dropped.
// Threading: event loop only.

#include "app/core/history/device_call_log.h"
#include "app/core/history/history_api.h"
#include "app/core/history/history_rows.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/voicemail/public/voicemail.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::recents {

using types::CallsSegment;

// One row of the merged list: the call or the message at `index` of the given lists.
struct HubPick {
  bool voicemail = false;
  qsizetype index = 0;
  bool operator==(const HubPick&) const = default;
};
// The rows of a segment, newest first. In "all" an inbound call that left a message is shown by
// the message's row; a message older than the last loaded call waits while older pages remain
// (`hasMore`), so it is not shown above calls that are still missing. "missed" shows the calls,
// "voicemail" the messages.
QList<HubPick> buildHubRows(CallsSegment segment, const QList<CallRecord>& calls, bool hasMore,
                            const QList<voicemail::VoicemailMessage>& messages);

class CallsHub : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    std::function<std::shared_ptr<CallHistoryRepository>()> repository;
    LocalCallLog* localLog = nullptr;  // may be null
    HiddenCalls* hidden = nullptr;     // may be null
    std::function<std::optional<QString>()> activeAccountId;
    std::function<QString(const QString&)> text;  // full key -> text
  };
  CallsHub(Sources sources, CallsSegment segment = CallsSegment::all, QObject* parent = nullptr);

  platform::KeyedListModel<HubRow>& rows() { return rows_; }
  const QList<CallRecord>& serverItems() const { return items_; }
  // The signed-in user's extension, once the first page has asked for the user.
  const std::optional<QString>& myExtension() const { return myExtension_; }
  CallsSegment segment() const { return segment_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  const QString& error() const { return error_; }
  bool hasMore() const { return cursor_.has_value() && error_.isEmpty(); }
  bool canLoadMore() const { return cursor_.has_value(); }
  bool localOnly() const { return localOnly_; }
  const QString& searchText() const { return search_; }
  bool searchVisible() const { return searchVisible_; }
  // The record of a row ("call:<id>").
  std::optional<CallRecord> recordOf(const QString& key) const;

  QCoro::Task<void> setFilter(CallsSegment segment);
  // Restarts the walk: a new generation, no items, the first page.
  QCoro::Task<void> refresh();
  QCoro::Task<void> loadMore();
  void setSearchText(const QString& text);
  // Names the rows after the user's contacts (the rows are built again).
  void setNameLookup(NameLookup names);
  void setSearchVisible(bool visible);
  void hide(const QString& key);
  void unhide(const QString& key);
  // The user's voice messages and their rows (one per message, same order), for "all".
  void setVoicemails(QList<voicemail::VoicemailMessage> messages, QList<HubRow> rows);

 signals:
  void changed();

 private:
  QCoro::Task<void> loadPage(std::optional<QString> cursor, int generation);
  void rebuild();

  Sources sources_;
  CallsSegment segment_;
  platform::KeyedListModel<HubRow> rows_;
  QList<CallRecord> items_;
  std::optional<QString> cursor_;
  std::optional<QString> userId_;
  std::optional<QString> myExtension_;
  int generation_ = 0;
  bool loading_ = false;
  bool loaded_ = false;
  bool localOnly_ = false;
  QString error_;
  QString search_;
  bool searchVisible_ = false;
  QList<CallRecord> shown_;  // merged, hidden removed, searched
  QList<voicemail::VoicemailMessage> messages_;
  QList<HubRow> messageRows_;
  HubRowCache cache_;
  NameLookup names_;
};

}  // namespace tarn::recents
