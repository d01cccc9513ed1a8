#pragma once
// The settings page that clears the app's caches (media, photos; whatever registered with
// CacheClearRegistry): what they hold now, a confirmation, then what the clear freed. Queued
// writes and the sealed records that are not caches (drafts, encryption state) stay.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::core {

// "0 bytes", "1.5 MB", … in the locale of the app.
QString cacheSizeText(qint64 bytes);

class CacheSettingsState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool cleared READ cleared NOTIFY changed)
  Q_PROPERTY(QString freedText READ freedText NOTIFY changed)
  Q_PROPERTY(bool clearing READ clearing NOTIFY changed)

 public:
  explicit CacheSettingsState(QObject* parent = nullptr) : QObject(parent) {}
  QString sizeText() const { return cacheSizeText(bytes_); }
  bool empty() const { return bytes_ <= 0; }
  bool cleared() const { return freed_ >= 0; }
  QString freedText() const { return cacheSizeText(std::max<qint64>(0, freed_)); }
  qint64 bytes() const { return bytes_; }
  qint64 freed() const { return freed_; }
  bool clearing() const { return clearing_; }

  // Reads what the caches hold.
  Q_INVOKABLE void refresh();
  // Runs every registered clear (after the page's confirmation) and keeps what it freed once
  // the last one is done; a second call while one runs does nothing.
  Q_INVOKABLE void clear();

 signals:
  void changed();

 private:
  qint64 bytes_ = 0;
  qint64 freed_ = -1;
  bool clearing_ = false;
};

}  // namespace tarn::core
