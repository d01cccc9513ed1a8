#pragma once
// CallVideoShare: the screen share of one call's video views (state.share in QML): the share
// button and the whole share action (the sources, the chooser or the desktop portal's prompt,
// the permission, the start or stop). What the user is told goes through the views' notice.
// Threading: event loop only.

#include "app/callscreen/video/screen_share.h"
#include "app/platform/async/promise.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>

#include <optional>

namespace tarn::call::video {

class CallVideoState;

struct ScreenSourceRow {
  QString key;
  QString name;
  bool window = false;
  bool selected = false;
  bool operator==(const ScreenSourceRow&) const = default;
};

class CallVideoShare : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the call's video views")
  Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
  Q_PROPERTY(QString shareLabel READ shareLabel NOTIFY changed)
  // Who shares a screen in the call, said over the video ("" while nobody does).
  Q_PROPERTY(QString badge READ badge NOTIFY changed)
  Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerChanged)
  Q_PROPERTY(QObject* pickerSources READ pickerSourcesObject CONSTANT)
  Q_PROPERTY(bool pickerTabs READ pickerTabs NOTIFY pickerChanged)
  Q_PROPERTY(bool pickerWindows READ pickerWindows NOTIFY pickerChanged)
  Q_PROPERTY(bool pickerCanConfirm READ pickerCanConfirm NOTIFY pickerChanged)

 public:
  explicit CallVideoShare(CallVideoState& video);

  bool canShare() const;
  QString shareLabel() const;
  QString badge() const;
  bool pickerOpen() const { return picker_.has_value(); }
  QObject* pickerSourcesObject() { return &pickerRows_; }
  bool pickerTabs() const;
  bool pickerWindows() const { return pickerWindows_; }
  bool pickerCanConfirm() const { return !chosen_.isEmpty(); }

  Q_INVOKABLE void toggleScreenShare();
  Q_INVOKABLE void selectSource(const QString& id);
  Q_INVOKABLE void showPickerWindows(bool windows);
  Q_INVOKABLE void confirmSource();
  // Also when the views go: the share waiting on the chooser ends.
  Q_INVOKABLE void closePicker();

  // The whole screen-share action: sources, chooser (or the portal's prompt), permission,
  // start (or stop).
  QCoro::Task<void> runScreenShare();

  void redraw() { emit changed(); }

 signals:
  void changed();
  void pickerChanged();

 private:
  QCoro::Task<void> shareThroughPortal();
  QCoro::Task<void> startSharing(QString id, std::optional<QString> sourceId);
  void settlePicker(std::optional<QString> choice);

  CallVideoState& video_;
  platform::KeyedListModel<ScreenSourceRow> pickerRows_;
  QList<ScreenShareSource> sources_;
  bool pickerWindows_ = false;
  QString chosen_;
  std::optional<platform::Promise<std::optional<QString>>> picker_;
  bool sharingBusy_ = false;
};

}  // namespace tarn::call::video
