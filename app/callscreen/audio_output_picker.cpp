/*
 * Feeds the audio output tile and its picker from the shared output source. open() subscribes
 * once, shows what is known and then asks for a new device list; each change reported by the
 * source runs rebuild(), which refills the rows and updates the tile. choose() maps a row key back
 * to an output id through shown_, the copy of the rows last built.
 */
#include "app/callscreen/audio_output_picker.h"

#include "app/callscreen/audio_output_rows.h"
#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

AudioOutputPickerState::AudioOutputPickerState(QObject* parent) : platform::ViewModel(parent), rows_(rowModel()) {}

// Cut here, before the members are destroyed, because the slot runs rebuild() on them.
AudioOutputPickerState::~AudioOutputPickerState() { QObject::disconnect(changes_); }

std::shared_ptr<AudioOutputSource> AudioOutputPickerState::outputs() {
  return container().read(audioOutputSourceProvider);
}

void AudioOutputPickerState::open() {
  std::shared_ptr<AudioOutputSource> source = outputs();
  if (!source) return;
  if (!following_) {
    following_ = true;
    changes_ = connect(source.get(), &AudioOutputSource::changed, this, [this] { rebuild(); });
  }
  // The known outputs appear first; if refresh() finds others, the source's changed signal leads
  // back into rebuild().
  rebuild();
  source->refresh();
}

void AudioOutputPickerState::rebuild() {
  std::shared_ptr<AudioOutputSource> source = outputs();
  if (!source) return;
  const CallUiTexts texts(appCatalogue());
  const QList<AudioOutputChoice> choices = source->choices();
  const std::optional<QString> selected = source->selectedId();
  shown_ = audioOutputRows(choices, selected, [&texts](const QString& key) { return texts.text(key); });
  rows_->setItems(shown_);
  std::optional<AudioOutputChoice> current;
  // current stays unset when nothing is selected or the selected id is not among the choices; the
  // tile then shows the hint.
  for (const AudioOutputChoice& c : choices)
    if (selected && c.id == *selected) current = c;
  const int count = int(choices.size());
  QString subtitle;
  if (count < 2)
    subtitle = texts.text(QStringLiteral("app.settings.audio.output_desktop"));
  else if (!current)
    subtitle = texts.text(QStringLiteral("app.settings.audio.output_hint"));
  else
    subtitle = texts.text(QStringLiteral("app.call.route.") + audioRouteName(current->type));
  // A wired output or none has the generic sound icon.
  const int icon = current && current->type != AudioRoute::wired ? audioRouteIcon(current->type) : 0xE1AB;
  // Covers the tile's values only; the rows were already replaced above, so a new selection
  // reaches the list even when the tile looks the same.
  if (count == rowCount_ && subtitle == subtitle_ && icon == icon_) return;
  rowCount_ = count;
  subtitle_ = subtitle;
  icon_ = icon;
  emit changed();
}

void AudioOutputPickerState::choose(const QString& rowKey) {
  QString id;
  for (const CallUiRow& r : shown_)
    if (r.key == rowKey) id = r.value;
  // A key that matches no row, for instance from a list since rebuilt, neither closes the picker
  // nor switches anything.
  if (id.isEmpty()) return;
  emit chosen();
  std::shared_ptr<AudioOutputSource> source = outputs();
  if (!source) return;
  // No captures: source and id travel as parameters and live in the coroutine frame, so the switch
  // can finish after this object is gone.
  auto selecting = [](std::shared_ptr<AudioOutputSource> outputs, QString output) -> QCoro::Task<void> {
    // The page reports nothing: the row stays on the output still in use.
    QCoro::Task<bool> switching =
        platform::stepOrNote([&] { return outputs->select(output); }, "call ui", "the audio output was not switched");
    (void)co_await std::move(switching);
  };
  platform::detach(selecting(source, id), QStringLiteral("[call ui] audio output"));
}

}  // namespace tarn::call::ui
