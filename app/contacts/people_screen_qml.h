/*
 * Gives the contacts screens' C++ types their names in QML. The classes add only a registration
 * and a constructor to their bases, so properties, signals and behaviour come from there. The two
 * structs carry no data: they register PersonDetail and ColleaguePick as value types, the types
 * that the people screen's person property and colleagueAt() hand to QML.
 */
#pragma once
// The people screen's state as a QML type.
#include "app/contacts/contact_quick_actions.h"
#include "app/contacts/external_search.h"
#include "app/contacts/favourites_row.h"
#include "app/contacts/people_screen_state.h"
#include "app/contacts/person_activity.h"
#include "app/contacts/person_link.h"
#include "app/contacts/public/colleague_actions.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::contacts {

// A QML value type's name has to begin with a lower-case letter, unlike the element names below.
struct PersonDetailForeign {
  Q_GADGET
  QML_FOREIGN(tarn::contacts::PersonDetail)
  QML_VALUE_TYPE(personDetail)
};

struct ColleaguePickForeign {
  Q_GADGET
  QML_FOREIGN(tarn::contacts::ColleaguePick)
  QML_VALUE_TYPE(colleaguePick)
};

// QML creates the element with no arguments, so the parent must keep its default. Creation follows
// no provider yet: the list stays empty until start() is called.
class PeopleScreenStateQml : public PeopleScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(PeopleScreenState)
 public:
  explicit PeopleScreenStateQml(QObject* parent = nullptr) : PeopleScreenState(parent) {}
};

class ExternalContactsStateQml : public ExternalContactsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ExternalContactsState)
 public:
  explicit ExternalContactsStateQml(QObject* parent = nullptr) : ExternalContactsState(parent) {}
};

class ContactQuickActionsQml : public ContactQuickActions {
  Q_OBJECT
  QML_NAMED_ELEMENT(ContactQuickActions)
 public:
  explicit ContactQuickActionsQml(QObject* parent = nullptr) : ContactQuickActions(parent) {}
};

class ColleagueActionsQml : public ColleagueActions {
  Q_OBJECT
  QML_NAMED_ELEMENT(ColleagueActions)
 public:
  explicit ColleagueActionsQml(QObject* parent = nullptr) : ColleagueActions(parent) {}
};

class PersonLinkQml : public PersonLink {
  Q_OBJECT
  QML_NAMED_ELEMENT(PersonLink)
 public:
  explicit PersonLinkQml(QObject* parent = nullptr) : PersonLink(parent) {}
};

class FavouritesRowStateQml : public FavouritesRowState {
  Q_OBJECT
  QML_NAMED_ELEMENT(FavouritesRowState)
 public:
  explicit FavouritesRowStateQml(QObject* parent = nullptr) : FavouritesRowState(parent) {}
};

class ContactExtrasStateQml : public ContactExtrasState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ContactExtrasState)
 public:
  explicit ContactExtrasStateQml(QObject* parent = nullptr) : ContactExtrasState(parent) {}
};

class PersonActivityQml : public PersonActivity {
  Q_OBJECT
  QML_NAMED_ELEMENT(PersonActivity)
 public:
  explicit PersonActivityQml(QObject* parent = nullptr) : PersonActivity(parent) {}
};

}  // namespace tarn::contacts
