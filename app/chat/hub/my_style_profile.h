#pragma once
// MyStyleProfile: the writing-style profile of the user's chat settings page (state.style in
// QML): whether the user opted in, the profile's text and how many messages built it. Its
// actions (opt in or out, build, save the text, delete) take effect at once, one at a time.
//   PUT | DELETE chat/me/style-profile (If-Match "*") -> the profile
//   POST chat/me/style-profile/build {language: null} -> the profile
// Threading: event loop only.

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat::hub {

class MyChatSettingsState;

class MyStyleProfile : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool optedIn READ optedIn NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  // The text differs from the profile's.
  Q_PROPERTY(bool edited READ edited NOTIFY changed)
  Q_PROPERTY(bool built READ built NOTIFY changed)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)

 public:
  explicit MyStyleProfile(MyChatSettingsState& page);
  ~MyStyleProfile() override;

  bool optedIn() const { return profile_.value(QStringLiteral("opted_in")).toBool(); }
  QString text() const { return text_; }
  void setText(const QString& text);
  bool edited() const { return text_ != profile_.value(QStringLiteral("profile_text")).toString(); }
  bool built() const {
    return profile_.contains(QStringLiteral("built_at")) && !profile_.value(QStringLiteral("built_at")).isNull();
  }
  int messageCount() const { return profile_.value(QStringLiteral("message_count")).toInt(); }
  bool busy() const { return busy_; }
  QString errorKey() const { return errorKey_; }
  QString noticeKey() const { return noticeKey_; }

  Q_INVOKABLE void setOptIn(bool on);
  Q_INVOKABLE void build();
  Q_INVOKABLE void saveText();
  Q_INVOKABLE void remove();

  // The profile as the server keeps it, read with the page's settings.
  void reset(const QJsonObject& profile);

 signals:
  void changed();

 private:
  void run(QString method, QString path, QJsonObject body, QString noticeKey);
  QCoro::Task<void> task(QString method, QString path, QJsonObject body, QString noticeKey);

  MyChatSettingsState& page_;
  QJsonObject profile_;
  QString text_;
  bool busy_ = false;
  QString errorKey_;
  QString noticeKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
