#pragma once
// The settings page of the desktop's options: five switches (bring the window forward for a
// ringing call, answer every call by itself, answer intercom calls by themselves, global hot
// keys, headset buttons) and the template of the caller's outside page. Each switch saves at
// once; the template is saved on every edit only while it is blank or makes an http(s) link,
// else the page says so and the stored template stays. The field's text is taken once, at the
// start, so a change elsewhere does not overwrite what is being typed.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"

#include <QtCore/QString>

#include <memory>

namespace tarn::desktop {

class DesktopExtras;
struct DesktopPrefs;

// Blank, or a template that gives an http or https link with a host.
bool crmTemplateUsable(const QString& urlTemplate);

class DesktopPrefsState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool focusOnIncoming READ focusOnIncoming NOTIFY changed)
  Q_PROPERTY(bool autoAnswer READ autoAnswer NOTIFY changed)
  Q_PROPERTY(bool intercomAutoAnswer READ intercomAutoAnswer NOTIFY changed)
  Q_PROPERTY(bool hotkeys READ hotkeys NOTIFY changed)
  Q_PROPERTY(bool headset READ headset NOTIFY changed)
  // The field's text as the page started with it.
  Q_PROPERTY(QString crmUrl READ crmUrl NOTIFY changed)
  Q_PROPERTY(bool crmUrlInvalid READ crmUrlInvalid NOTIFY changed)

 public:
  explicit DesktopPrefsState(QObject* parent = nullptr);
  ~DesktopPrefsState() override;

  bool focusOnIncoming() const;
  bool autoAnswer() const;
  bool intercomAutoAnswer() const;
  bool hotkeys() const;
  bool headset() const;
  QString crmUrl() const;
  bool crmUrlInvalid() const;

  // `option`: "focus", "autoAnswer", "intercomAutoAnswer", "hotkeys" or "headset".
  Q_INVOKABLE void setOption(const QString& option, bool value);
  Q_INVOKABLE void saveCrmUrl(const QString& text);

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  void save(const DesktopPrefs& prefs);
  std::shared_ptr<DesktopExtras> extras_;
};

}  // namespace tarn::desktop
