#pragma once
// On-device AI under a voicemail transcript: summarise (while the server holds no summary and
// the device can summarise) and translate into the app's language (while it can translate).
// A result stays until the panel goes and its button goes away; a failure is the panel's error
// line; nothing changes after the panel went. Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <memory>

namespace tarn::ai {

class OnDeviceTranscriptPanelState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString transcript MEMBER transcript_ NOTIFY changed)
  Q_PROPERTY(bool offerSummary MEMBER offerSummary_ NOTIFY changed)
  // The tag the transcript's sheet asks in ("" : the app's language).
  Q_PROPERTY(QString language MEMBER language_ NOTIFY changed)
  Q_PROPERTY(bool canSummarise READ canSummarise NOTIFY changed)
  Q_PROPERTY(bool canTranslate READ canTranslate NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(QString translation READ translation NOTIFY changed)
 public:
  explicit OnDeviceTranscriptPanelState(QObject* parent = nullptr) : ViewModel(parent) {}
  ~OnDeviceTranscriptPanelState() override { *alive_ = false; }
  bool canSummarise() const { return offerSummary_ && summarises_; }
  bool canTranslate() const { return translates_; }
  bool busy() const { return busy_; }
  QString errorKey() const { return errorKey_; }
  QString summary() const { return summary_; }
  QString translation() const { return translation_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void summarise();
  Q_INVOKABLE void translate();

 signals:
  void changed();

 private:
  QCoro::Task<void> run(bool summarising);
  QString language() const;
  QString transcript_;
  QString language_;
  bool offerSummary_ = false;
  bool summarises_ = false;
  bool translates_ = false;
  bool busy_ = false;
  bool started_ = false;
  QString errorKey_, summary_, translation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
