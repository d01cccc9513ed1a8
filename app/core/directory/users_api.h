#pragma once
// UsersApi: the REST group of the company's users, kept in the account's ApiClient
// (`api.group<UsersApi>()`). This folder calls only the directory:
//   directoryPeople(...)   GET /api/v1/directory/people ?department_id &q &cursor &limit &sort
//                          &filter (one entry per element); keys without a value are left out
// The reply is decoded as a DirectoryPage (DecodeError when it does not decode); HTTP failures
// reach the caller as the client's HttpException.

#include "app/core/directory/directory_records.h"
#include "app/core/http/api_client.h"

#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::contacts {

class UsersApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;

  QCoro::Task<DirectoryPage> directoryPeople(std::optional<QString> departmentId, std::optional<QString> q,
                                             std::optional<QString> cursor, std::optional<int> limit,
                                             std::optional<QString> sort, QStringList filter) const;
};

}  // namespace tarn::contacts
