#pragma once
// CallRowActions: what the calls tab does with a call's party (hub.actions in QML): the row's
// menu, messaging or texting the party, its phone book contact (looked up, opened or saved), its
// star, blocking its number, a Jira issue, a queue call's wrap-up and copying the number.
// Threading: event loop only.

#include "app/recents/call_block_form.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

namespace tarn::recents {

class CallsHubState;

class CallRowActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  // The sheet that blocks a row's caller (blockCaller fills it and asks to show it).
  Q_PROPERTY(tarn::recents::CallBlockForm* blockForm READ blockForm CONSTANT)
  // The wrap-up sheet of a queue call as the contact centre registers it ("" without one).
  Q_PROPERTY(QString dispositionSheet READ dispositionSheet CONSTANT)
  // The SMS feature's new-text sheet ("" while none is built).
  Q_PROPERTY(QString smsSheet READ smsSheet CONSTANT)

 public:
  explicit CallRowActions(CallsHubState& hub);
  ~CallRowActions() override;

  CallBlockForm* blockForm() const { return blockForm_; }
  QString dispositionSheet() const;
  QString smsSheet() const;
  bool jiraAvailable() const { return jiraAvailable_; }
  // Follows whether Jira issues can be made (throws without a sign-in state).
  void followJira();

  // A call row's menu: an outside party's contact is looked up first, then rowMenu hands the
  // choices ({value, label, destructive, key}: call, message, sms, open_contact, save, fav,
  // block, delete) to show at (x, y). choose runs a choice other than "delete", which the list
  // confirms.
  Q_INVOKABLE void openRowMenu(const QString& rowKey, qreal x, qreal y);
  Q_INVOKABLE QVariantList rowMenuOf(const QString& rowKey) const;
  Q_INVOKABLE void rowMenuChoose(const QString& rowKey, const QString& value);
  // Copies the row's number to the clipboard.
  Q_INVOKABLE bool copyNumber(const QString& rowKey) const;
  // The party of a row that is a colleague: the direct chat with them (opened at /chat/<id>),
  // and their favourite mark.
  Q_INVOKABLE void messageParty(const QString& rowKey);
  // The phone-book contact of an outside party: looked up when the detail shows (personal book
  // first, then the company's); the detail then offers to open it, or to save the number.
  Q_INVOKABLE void lookUpContact(const QString& rowKey);
  Q_INVOKABLE void openContact(const QString& rowKey);
  Q_INVOKABLE void saveContact(const QString& rowKey);
  Q_INVOKABLE void toggleFavourite(const QString& rowKey);
  // Fills the block sheet for the row's number (a rule for hidden numbers when it has no digit)
  // and asks the list to show it; nothing is blocked until the sheet is saved.
  Q_INVOKABLE void blockCaller(const QString& rowKey);
  void blockNumber(const QString& number, types::BlockSource source);
  // A Jira issue for the row's call (none for a call kept only here); the outcome comes as a
  // notice.
  Q_INVOKABLE void createCallJiraIssue(const QString& rowKey);
  // Creates the issue for a "call" or "voicemail" id, when Jira is available.
  void createJiraIssue(const QString& source, const QString& id);
  // The wrap-up sheet for a queue call that was talked (dispositionRequested opens it).
  Q_INVOKABLE void setDisposition(const QString& rowKey);

 signals:
  void changed();
  void rowMenu(const QString& rowKey, const QVariantList& choices, qreal x, qreal y);
  void blockRequested();
  void dispositionRequested(const QString& callId);
  // A text to the number, in the SMS feature's sheet.
  void textRequested(const QString& number);

 private:
  // The menu's text to an outside caller, when the user has numbers to text from.
  void textParty(const QString& rowKey);
  QString colleagueOf(const QString& rowKey) const;
  QString outsideNumberOf(const QString& rowKey) const;
  QCoro::Task<void> findContactRoute(QString number);
  CallsHubState& hub_;
  CallBlockForm* blockForm_ = nullptr;
  bool jiraAvailable_ = false;
};

}  // namespace tarn::recents
