/*
 * Makes the push-to-talk views known to QML under their plain names. Views that QML creates itself
 * get a thin subclass that only adds the registration, while the floor and people parts are
 * registered as foreign types, since PttView builds them and hands them out as properties.
 */
#pragma once
// The push-to-talk screens' state as a QML type.
#include "app/ptt/ptt_notify_row.h"
#include "app/ptt/ptt_quick.h"
#include "app/ptt/ptt_views.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::ptt {

// Never instantiated as a part: it carries the registration for PttFloorView, so QML knows the
// type of the floor property but cannot create one.
struct PttFloorViewForeign {
  Q_GADGET
  QML_FOREIGN(tarn::ptt::PttFloorView)
  QML_NAMED_ELEMENT(PttFloorView)
  QML_UNCREATABLE("given by the channel's screen")
};

struct PttPeopleViewForeign {
  Q_GADGET
  QML_FOREIGN(tarn::ptt::PttPeopleView)
  QML_NAMED_ELEMENT(PttPeopleView)
  QML_UNCREATABLE("given by the channel's screen")
};

class PttViewQml : public PttView {
  Q_OBJECT
  QML_NAMED_ELEMENT(PttView)
 public:
  explicit PttViewQml(QObject* parent = nullptr) : PttView(parent) {}
};

class PttNotifyRowStateQml : public PttNotifyRowState {
  Q_OBJECT
  QML_NAMED_ELEMENT(PttNotifyRowState)
 public:
  explicit PttNotifyRowStateQml(QObject* parent = nullptr) : PttNotifyRowState(parent) {}
};

class PttQuickViewQml : public PttQuickView {
  Q_OBJECT
  QML_NAMED_ELEMENT(PttQuickView)
 public:
  explicit PttQuickViewQml(QObject* parent = nullptr) : PttQuickView(parent) {}
};

class PttColleaguePickerViewQml : public PttColleaguePickerView {
  Q_OBJECT
  QML_NAMED_ELEMENT(PttColleaguePickerView)
 public:
  explicit PttColleaguePickerViewQml(QObject* parent = nullptr) : PttColleaguePickerView(parent) {}
};

class PttTalkToViewQml : public PttTalkToView {
  Q_OBJECT
  QML_NAMED_ELEMENT(PttTalkToView)
 public:
  explicit PttTalkToViewQml(QObject* parent = nullptr) : PttTalkToView(parent) {}
};

}  // namespace tarn::ptt
