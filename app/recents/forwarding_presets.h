#pragma once
// ForwardingPresets: the forwarding page's quick presets (state.presets in QML) and the mobile
// number on file they ring: whether each preset is on and offered, the number forwarded to, and
// the edit of the mobile number. A preset changes the form and saves it at once.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::recents {

class ForwardingEditorScreenState;

class ForwardingPresets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the forwarding page's state")
  Q_PROPERTY(bool mobileOn READ mobileOn NOTIFY changed)
  Q_PROPERTY(bool voicemailOn READ voicemailOn NOTIFY changed)
  Q_PROPERTY(bool forwardOn READ forwardOn NOTIFY changed)
  Q_PROPERTY(QString forwardNumber READ forwardNumber NOTIFY changed)
  Q_PROPERTY(bool offersVoicemail READ offersVoicemail NOTIFY changed)
  Q_PROPERTY(bool offersExternal READ offersExternal NOTIFY changed)
  Q_PROPERTY(bool offersMobile READ offersMobile NOTIFY changed)
  // The mobile number on file ("" for none), the one being typed, and whether it was refused.
  Q_PROPERTY(QString mobileOnFile READ mobileOnFile NOTIFY changed)
  Q_PROPERTY(QString mobileNumber READ mobileNumber NOTIFY changed)
  Q_PROPERTY(bool mobileInvalid READ mobileInvalid NOTIFY changed)

 public:
  explicit ForwardingPresets(ForwardingEditorScreenState& page);

  bool mobileOn() const;
  bool voicemailOn() const;
  bool forwardOn() const;
  QString forwardNumber() const;
  bool offersVoicemail() const { return offers(FwdTarget::voicemail); }
  bool offersExternal() const { return offers(FwdTarget::external); }
  bool offersMobile() const { return offers(FwdTarget::mobile); }
  QString mobileOnFile() const;
  QString mobileNumber() const;
  bool mobileInvalid() const { return mobileInvalid_; }

  Q_INVOKABLE void toggleMobile();
  Q_INVOKABLE void toggleVoicemail();
  // On: turns it off and saves; off: asks for the number (the page's askForwardNumber) first.
  Q_INVOKABLE void toggleForward();
  // The number the forward-to-number dialog gave.
  Q_INVOKABLE void forwardTo(const QString& number);
  Q_INVOKABLE bool isExternalNumber(const QString& text) const { return recents::isExternalNumber(text); }
  Q_INVOKABLE void setMobileNumber(const QString& text);
  Q_INVOKABLE void saveMobileNumber();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  void applyAndSave(ForwardingEditorState form);
  bool offers(FwdTarget kind) const;

  ForwardingEditorScreenState& page_;
  bool mobileInvalid_ = false;
};

}  // namespace tarn::recents
