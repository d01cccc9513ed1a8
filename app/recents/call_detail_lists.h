#pragma once
// CallDetailLists: the call detail pane's lists (the transcript's lines, the other calls with the
// same party) as keyed rows, so that a detail read again at each change of the hub keeps the rows
// it still shows, with the keyboard's place and the screen reader's.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/recents/call_detail.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>

#include <memory>

namespace tarn::recents {

class CallDetailLists : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Roles lineControl, lineText, lineHeading.
  Q_PROPERTY(QObject* transcript READ transcriptObject CONSTANT)
  // Roles relatedWhen, relatedDirection, relatedTalkTime.
  Q_PROPERTY(QObject* related READ relatedObject CONSTANT)

 public:
  explicit CallDetailLists(QObject* parent = nullptr);
  ~CallDetailLists() override;

  QObject* transcriptObject() { return transcript_.get(); }
  QObject* relatedObject() { return related_.get(); }
  const platform::KeyedListModel<CallTranscriptLine>& transcript() const { return *transcript_; }
  const platform::KeyedListModel<RelatedCall>& related() const { return *related_; }
  // The detail as now read: its lists, row by row.
  Q_INVOKABLE void show(const tarn::recents::CallDetail& detail);
  // No row shown.
  Q_INVOKABLE void clear();

 private:
  std::unique_ptr<platform::KeyedListModel<CallTranscriptLine>> transcript_;
  std::unique_ptr<platform::KeyedListModel<RelatedCall>> related_;
};

}  // namespace tarn::recents
