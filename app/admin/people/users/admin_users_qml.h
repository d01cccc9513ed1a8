/*
 * Publishes the four user page states to QML by subclassing each one and naming the element after
 * its base, so QML code uses the base names while the base classes do the work.
 */
#pragma once
// The users pages' states as QML types.
#include "app/admin/people/users/admin_extension_search.h"
#include "app/admin/people/users/admin_users_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

// The wrappers override nothing. The parent argument goes on to the base, and a parent, when
// given, owns the object as usual in Qt.
class AdminUsersListStateQml : public AdminUsersListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminUsersListState)
 public:
  explicit AdminUsersListStateQml(QObject* parent = nullptr) : AdminUsersListState(parent) {}
};

class AdminUserDetailStateQml : public AdminUserDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminUserDetailState)
 public:
  explicit AdminUserDetailStateQml(QObject* parent = nullptr) : AdminUserDetailState(parent) {}
};

class AdminAddUserStateQml : public AdminAddUserState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminAddUserState)
 public:
  explicit AdminAddUserStateQml(QObject* parent = nullptr) : AdminAddUserState(parent) {}
};

class AdminExtensionSearchStateQml : public AdminExtensionSearchState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminExtensionSearchState)
 public:
  explicit AdminExtensionSearchStateQml(QObject* parent = nullptr) : AdminExtensionSearchState(parent) {}
};

}  // namespace tarn::admin
