#pragma once
// AudioOutputPickerState: the Sounds page's audio output tile and its picker, over the outputs
// the call uses (audioOutputSourceProvider) and with the call sheet's rows (audio_output_rows.h):
// the tile opens the picker only with two choices or more; a choice selects that output and
// closes it.
// Threading: event loop only.

#include "app/callscreen/call_features.h"
#include "app/callscreen/call_screen_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarn::call::ui {

class AudioOutputPickerState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // The picker's rows: rowKey, label, detail, icon, selected, value (the output's id).
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // Two choices or more: the tile opens the picker.
  Q_PROPERTY(bool tappable READ tappable NOTIFY changed)
  // The tile's second line: the selected output's kind, the hint, or this computer's one output.
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(int icon READ icon NOTIFY changed)

 public:
  explicit AudioOutputPickerState(QObject* parent = nullptr);
  ~AudioOutputPickerState() override;

  QObject* rowsObject() const { return rows_.get(); }
  bool tappable() const { return rowCount_ >= 2; }
  QString subtitle() const { return subtitle_; }
  int icon() const { return icon_; }

  // Follows the outputs from now on and reads them again (a headset plugged in meanwhile).
  Q_INVOKABLE void open();
  // Selects the output of the row; `chosen` follows at once, the switch runs on.
  Q_INVOKABLE void choose(const QString& rowKey);

 signals:
  void changed();
  void chosen();

 private:
  std::shared_ptr<AudioOutputSource> outputs();
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<CallUiRow>> rows_;
  QList<CallUiRow> shown_;
  int rowCount_ = 0;
  QString subtitle_;
  int icon_ = 0;
  bool following_ = false;
  QMetaObject::Connection changes_;
};

}  // namespace tarn::call::ui
