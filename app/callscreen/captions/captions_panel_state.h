#pragma once
// CaptionsPanelState: the captions panel of one call as a QML object (set callId). It follows
// the call's LiveCaptions and says what the panel shows: the phase chip, the source mark, the
// text size, the notices, the problem with its retry, and the lines newest first in speaker
// groups, each with its style. Its actions start, stop and restart captions; the language is
// its part `language`, copying the transcript and saving it to the call's note its part
// `transcript`.
// "present" is false while the panel takes no space.
// Threading: event loop only.

#include "app/call/public/captions.h"
#include "app/callscreen/captions/caption_language_choice.h"
#include "app/callscreen/captions/caption_transcript.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarn::call::captions {

class CaptionsPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString callId READ callId WRITE setCallId NOTIFY inputChanged)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(bool on READ on NOTIFY changed)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString phaseText READ phaseText NOTIFY changed)
  Q_PROPERTY(QString sourceMark READ sourceMark NOTIFY changed)  // "", "device", "server"
  Q_PROPERTY(QString sourceTip READ sourceTip NOTIFY changed)
  Q_PROPERTY(QString textSizeLabel READ textSizeLabel NOTIFY changed)
  Q_PROPERTY(QStringList notices READ notices NOTIFY changed)
  Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
  Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
  Q_PROPERTY(bool showLines READ showLines NOTIFY changed)
  Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
  Q_PROPERTY(QObject* lines READ linesObject CONSTANT)
  Q_PROPERTY(tarn::call::captions::CaptionLanguageChoice* language READ language CONSTANT)
  Q_PROPERTY(tarn::call::captions::CaptionTranscript* transcript READ transcript CONSTANT)

 public:
  explicit CaptionsPanelState(QObject* parent = nullptr);
  ~CaptionsPanelState() override;

  QString callId() const { return callId_; }
  void setCallId(const QString& id);

  bool available() const;
  bool present() const;
  bool on() const { return captions_ && captions_->state().on; }
  QString phase() const;
  QString phaseText() const;
  QString sourceMark() const;
  QString sourceTip() const;
  QString textSizeLabel() const;
  QStringList notices() const;
  QString problemText() const;
  bool showRetry() const;
  bool showLines() const;
  bool hasLines() const { return captions_ && !captions_->state().lines.isEmpty(); }
  QString placeholder() const;
  QObject* linesObject() const { return lines_.get(); }
  CaptionLanguageChoice* language() const { return language_; }
  CaptionTranscript* transcript() const { return transcript_; }

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void close();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void nextTextSize();
  // What the parts read: the call shown, its captions and their controller, and the
  // language asked for (none: not yet known).
  std::optional<CallInfo> call() const;
  LiveCaptions* captions() const { return captions_; }
  const std::shared_ptr<CaptionsController>& controller() const { return controller_; }
  std::optional<QString> requestedLanguage() const;
  std::shared_ptr<bool> aliveFlag() const { return alive_; }

 signals:
  void inputChanged();
  void changed();

 private:
  void attach();
  void refresh();

  QString callId_;
  std::shared_ptr<CaptionsController> controller_;
  QPointer<LiveCaptions> captions_;
  QMetaObject::Connection captionsChanged_;
  QMetaObject::Connection controllerChanged_;
  QMetaObject::Connection sizeChanged_;
  bool started_ = false;
  std::unique_ptr<platform::KeyedListModel<CaptionRow>> lines_;
  CaptionLanguageChoice* language_ = nullptr;
  CaptionTranscript* transcript_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The device's language as a tag ("de-CH"), the captions' default.
QString deviceLanguageTag();

}  // namespace tarn::call::captions
