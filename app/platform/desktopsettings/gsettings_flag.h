#pragma once
// One boolean GSettings key, read and followed (GNOME's desktop settings: the notifications'
// "show-banners", the interface's "enable-animations"). libgio is opened at the first use; App
// does not link it. Changes arrive through GLib's main context, which Qt's event loop runs on
// Linux (the GLib event dispatcher, Qt's default there).
// Threading: the thread that opened it (its GLib context delivers the changes).

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::platform {

class GSettingsFlag : public QObject {
  Q_OBJECT
 public:
  // None when libgio cannot be had or the schema or its key is not installed (GSettings ends
  // the process on an unknown schema, so it is looked up first).
  static std::unique_ptr<GSettingsFlag> open(const QString& schema, const QString& key, QObject* parent = nullptr);
  ~GSettingsFlag() override;
  bool value() const;

 signals:
  void changed(bool value);

 private:
  GSettingsFlag(void* settings, QByteArray key, QObject* parent);
  static void heard(void* settings, const char* key, void* self);

  void* settings_ = nullptr;
  QByteArray key_;
  unsigned long handler_ = 0;
};

}  // namespace tarn::platform
