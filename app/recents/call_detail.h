#pragma once
// What the calls tab's detail pane shows of a call: its fields, its transcript's lines and the
// other calls with the same party.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::recents {

// Another call with the same party, as a call's detail lists it.
struct RelatedCall {
  QString id;  // the call's record id
  QString when, direction, talkTime;
  bool operator==(const RelatedCall&) const = default;
};

// One line of a call's transcript as its detail lists it, top to bottom.
struct CallTranscriptLine {
  QString key;      // unique in the list: the line's control key and its place among that key's lines
  QString control;  // "transcript-summary", "transcript-segment", … (several lines may share one)
  QString text;
  bool heading = false;
  bool operator==(const CallTranscriptLine&) const = default;
};

// What the call detail pane shows of a row (all empty for an unknown row).
struct CallDetail {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(QString numberKey MEMBER numberKey)
  Q_PROPERTY(QString direction MEMBER direction)
  Q_PROPERTY(QString talkTime MEMBER talkTime)
  Q_PROPERTY(QString outcome MEMBER outcome)
  Q_PROPERTY(QString when MEMBER when)
  Q_PROPERTY(QString summary MEMBER summary)
  Q_PROPERTY(QString codec MEMBER codec)
  Q_PROPERTY(QString mosGrade MEMBER mosGrade)
  Q_PROPERTY(QString mos MEMBER mos)
  Q_PROPERTY(bool oneWayAudio MEMBER oneWayAudio)
  Q_PROPERTY(bool canCallBack MEMBER canCallBack)
  Q_PROPERTY(QString colleagueId MEMBER colleagueId)
  Q_PROPERTY(QString textNumber MEMBER textNumber)
  Q_PROPERTY(bool canFavourite MEMBER canFavourite)
  Q_PROPERTY(bool favourite MEMBER favourite)
  Q_PROPERTY(QString contactRoute MEMBER contactRoute)
  Q_PROPERTY(bool canSaveContact MEMBER canSaveContact)
  Q_PROPERTY(bool canBlock MEMBER canBlock)
  Q_PROPERTY(bool canJira MEMBER canJira)
  Q_PROPERTY(bool canDisposition MEMBER canDisposition)
  Q_PROPERTY(QString screeningId MEMBER screeningId)
  Q_PROPERTY(QString screeningDetail MEMBER screeningDetail)
  Q_PROPERTY(QString captionTranscript MEMBER captionTranscript)
  Q_PROPERTY(bool onDeviceSummary MEMBER onDeviceSummary)
  QML_VALUE_TYPE(callDetail)

 public:
  QString label, number, numberKey, direction, talkTime, outcome, when, summary, codec;
  QString mosGrade;  // "good", "fair", "poor" or ""
  QString mos;
  bool oneWayAudio = false;
  bool canCallBack = false;
  QString colleagueId;
  QString textNumber;  // the outside number a text can go to, "" for none
  bool canFavourite = false;
  bool favourite = false;
  QString contactRoute;
  bool canSaveContact = false;
  bool canBlock = false;
  bool canJira = false;
  bool canDisposition = false;
  QString screeningId, screeningDetail;
  // Read through CallDetailLists, which keeps their rows while the detail is read again.
  QList<CallTranscriptLine> transcript;  // the transcript sheet's lines, as the voicemail transcript shows them
  QList<RelatedCall> related;            // at most 8, newest first
  QString captionTranscript;             // the call id of the captions this device kept of the call, "" for none
  bool onDeviceSummary = false;
};

}  // namespace tarn::recents
