#include "app/core/directory/users_api.h"

namespace tarn::contacts {

QCoro::Task<DirectoryPage> UsersApi::directoryPeople(std::optional<QString> departmentId, std::optional<QString> q,
                                                     std::optional<QString> cursor, std::optional<int> limit,
                                                     std::optional<QString> sort, QStringList filter) const {
  core::OptionalPairs query{{QStringLiteral("department_id"), departmentId},
                            {QStringLiteral("q"), q},
                            {QStringLiteral("cursor"), cursor},
                            {QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt},
                            {QStringLiteral("sort"), sort}};
  for (const QString& f : filter) query.append({QStringLiteral("filter"), f});
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("directory/people")), query);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return DirectoryPage::fromJson(reply.data);
}

}  // namespace tarn::contacts
