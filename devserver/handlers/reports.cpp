// The contact-centre reports on the stand-in server (scope "reports:read"), from small fixtures.
//
//   GET /api/v1/reports/ring-groups ?from (required) &until &site_id  -> RingGroupReport
//   GET /api/v1/reports/ring-groups/export ?format=csv|xlsx|pdf &from &until -> the same rows as a
//       real CSV (text/csv), XLSX (a ZIP of the SpreadsheetML parts) or one-page PDF
//   GET /api/v1/reports/sla    ?from &until &basis &site_id          -> SlaReport
//   GET /api/v1/reports/queues ?from &until &basis &site_id          -> QueueReport
// Bounds are ISO 8601 UTC with milliseconds and "Z" (400 otherwise, and when until is not
// after from); another format is 400. The replies echo the bounds as `from` and `until`.
// State: "reports.ring_groups" / "reports.sla" / "reports.queues": the reply's `items` (and
// "reports.<name>.totals") in place of the defaults; "reports.export.<format>": base64 bytes
// served in place of the generated file.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

namespace tarn::devserver {
namespace {

Reply badRequest(const QString& what) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), what); }

// Only refused() calls this, so that is the single place where the scope of the report routes is
// enforced.
bool mayRead(DevServer& s, const QString& user) { return adminHolds(s, user, u"reports:read"); }

// A bound as the client must send it: "yyyy-MM-ddTHH:mm:ss.zzz" (microseconds allowed) and "Z".
std::optional<QDateTime> bound(const QString& text) {
  // Takes exactly three or six fraction digits. Static, so the pattern is compiled once.
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?Z$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  // The first 23 characters reach up to the milliseconds, so "2026-01-05T10:00:00.123456Z" is
  // parsed as "2026-01-05T10:00:00.123Z". Two bounds that differ only in microseconds thus count
  // as equal.
  const QDateTime t = QDateTime::fromString(text.left(23) + u'Z', Qt::ISODateWithMs);
  // The pattern checks only the shape; a month 13 passes it and is turned down here.
  return t.isValid() ? std::optional(t) : std::nullopt;
}

// The sums are derived so that they agree: 22 answered and 4 missed give 26 offered, and 22 calls
// of 185000 ms give a talk_ms of 4070000. The rate is passed in and not worked out, so whoever
// changes the counts must adapt it.
QJsonObject ringTotals(double rate, int answered, int missed, int talkAvg) {
  return {{"answer_rate_pct", rate},      {"answered", answered}, {"avg_answer_ms", 8000},
          {"avg_talk_ms", talkAvg},       {"missed", missed},     {"offered", answered + missed},
          {"talk_ms", talkAvg * answered}};
}

// Sales shows a group with members, Support one with an empty member list and a perfect rate. The
// id "rg/sales" holds a slash, so a client that puts it into a path or a query has to encode it.
QJsonArray defaultRingGroups() {
  QJsonObject sales = ringTotals(84.5, 22, 4, 185'000);
  sales.insert(QStringLiteral("members"), QJsonArray{QJsonObject{{"answered", 12},
                                                                 {"avg_talk_ms", 190'000},
                                                                 {"name", "Ada Lovelace"},
                                                                 {"number", "221"},
                                                                 {"talk_ms", 2'280'000}},
                                                     QJsonObject{{"answered", 8},
                                                                 {"avg_talk_ms", 4'530'000},
                                                                 {"name", "Alan Turing"},
                                                                 {"number", "202"},
                                                                 {"talk_ms", 36'240'000}}});
  sales.insert(QStringLiteral("name"), QStringLiteral("Sales"));
  sales.insert(QStringLiteral("number"), QStringLiteral("700"));
  // Calls answered by nobody in the list: 22 answered less the members' 12 and 8.
  sales.insert(QStringLiteral("other_answered"), 2);
  sales.insert(QStringLiteral("ring_group_id"), QStringLiteral("rg/sales"));
  QJsonObject support = ringTotals(100, 9, 0, 61'000);
  support.insert(QStringLiteral("members"), QJsonArray());
  support.insert(QStringLiteral("name"), QStringLiteral("Support"));
  support.insert(QStringLiteral("number"), QStringLiteral("702"));
  support.insert(QStringLiteral("other_answered"), 0);
  support.insert(QStringLiteral("ring_group_id"), QStringLiteral("rg-support"));
  return {sales, support};
}

// The share within the target is cut to a whole number: 40 answered at 82.5 percent give 33.
// Nothing is divided by the counts, so a queue without calls is fine. The waiting times and the 20
// second target are the same for each row.
QJsonObject slaTotals(int answered, int abandoned, double pct, int handled) {
  return {{"abandoned", abandoned},
          {"answered", answered},
          {"answered_in_sla", int(answered * pct / 100)},
          {"avg_wait_answered_ms", 21'000},
          {"handled_or_left", handled},
          {"max_wait_ms", 95'000},
          {"offered", answered + abandoned},
          {"overflow_exit", 0},
          {"sla_pct", pct},
          {"sla_secs", 20}};
}

QJsonArray defaultSla() {
  QJsonObject sales = slaTotals(40, 3, 82.5, 43);
  // Only the first entry names std::pair; it sets the element type of the list, and the others
  // convert to it. The loop adds the queue's own keys to the totals, so a row is the totals object
  // plus its identity.
  for (auto [k, v] : {std::pair{"deleted", QJsonValue(false)},
                      {"name", QJsonValue("Sales")},
                      {"number", QJsonValue("500")},
                      {"queue_id", QJsonValue("q-sales")}})
    sales.insert(QLatin1String(k), v);
  // A queue without a single call: the counts and the percentage are 0, a case where a client must
  // not divide by offered.
  QJsonObject support = slaTotals(0, 0, 0, 0);
  for (auto [k, v] : {std::pair{"deleted", QJsonValue(false)},
                      {"name", QJsonValue("Support")},
                      {"number", QJsonValue("501")},
                      {"queue_id", QJsonValue("q-support")}})
    support.insert(QLatin1String(k), v);
  return {sales, support};
}

// The abandon rate is what the answer rate leaves of 100, so 93.0 gives 7. Talk time is the
// average times the answered calls: 40 of 245400 ms make 9816000.
QJsonObject queueTotals(int answered, int abandoned, double rate) {
  return {{"abandon_rate_pct", 100 - rate},
          {"abandoned", abandoned},
          {"answer_rate_pct", rate},
          {"answered", answered},
          {"avg_talk_ms", 245'400},
          {"avg_wait_abandoned_ms", 40'000},
          {"avg_wait_answered_ms", 59'500},
          {"exited", 0},
          {"max_wait_ms", 3'700'000},
          {"offered", answered + abandoned},
          {"overflow", 0},
          {"talk_ms", 245'400 * answered}};
}

QJsonArray defaultQueues() {
  QJsonObject sales = queueTotals(40, 3, 93.0);
  for (auto [k, v] : {std::pair{"deleted", QJsonValue(false)},
                      {"name", QJsonValue("Sales")},
                      {"number", QJsonValue("500")},
                      {"queue_id", QJsonValue("q-sales")}})
    sales.insert(QLatin1String(k), v);
  // A deleted queue that still has calls in the period, so clients have to show a row whose queue
  // no longer exists.
  QJsonObject old = queueTotals(2, 0, 100);
  for (auto [k, v] : {std::pair{"deleted", QJsonValue(true)},
                      {"name", QJsonValue("Old queue")},
                      {"number", QJsonValue("599")},
                      {"queue_id", QJsonValue("q-old")}})
    old.insert(QLatin1String(k), v);
  return {sales, old};
}

// Used by the JSON reports and by the export, so both show the same rows. A list in the state wins
// even when it is empty; the defaults appear only while the key is unset.
QJsonArray itemsOf(DevServer& s, const QString& name, QJsonArray (*defaults)()) {
  const QVariant v = s.state().value(QStringLiteral("reports.") + name);
  return v.isValid() ? QJsonArray::fromVariantList(v.toList()) : defaults();
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes
// inside: the name A "B", C is written as "A ""B"", C". The copy is needed because replace()
// changes the string it is called on.
QString csvField(const QString& v) {
  if (!v.contains(u',') && !v.contains(u'"') && !v.contains(u'\n')) return v;
  return u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The column order must match the cells in exportRows(), as nothing else ties the two together.
// The CSV, XLSX and PDF writers all start with this row.
QStringList exportHeader() {
  return {QStringLiteral("ring_group"), QStringLiteral("number"), QStringLiteral("offered"),
          QStringLiteral("answered"),   QStringLiteral("missed"), QStringLiteral("answer_rate_pct")};
}

// Turns items into text once for the three formats. A missing name becomes an empty cell and a
// missing number "0". Whole numbers get no decimals, so Sales yields Sales, 700, 26, 22, 4, 84.5.
QList<QStringList> exportRows(const QJsonArray& items) {
  QList<QStringList> rows;
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    rows.append({o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("number")).toString(),
                 QString::number(o.value(QStringLiteral("offered")).toDouble()),
                 QString::number(o.value(QStringLiteral("answered")).toDouble()),
                 QString::number(o.value(QStringLiteral("missed")).toDouble()),
                 QString::number(o.value(QStringLiteral("answer_rate_pct")).toDouble())});
  }
  return rows;
}

// Fields are quoted before they are joined, so a comma in a name can't add a column. The header
// needs no quoting. Lines end in CRLF, the last one too, and with no items the header line alone
// remains.
QByteArray csvOf(const QJsonArray& items) {
  QStringList lines{exportHeader().join(u',')};
  for (const QStringList& r : exportRows(items)) {
    QStringList fields;
    for (const QString& f : r) fields.append(csvField(f));
    lines.append(fields.join(u','));
  }
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The CRC-32 that ZIP requires, bit by bit; "123456789" gives 0xCBF43926. Empty data gives 0.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : data) {
    // Without the cast a byte above 0x7F could be sign-extended and disturb the upper 24 bits.
    crc ^= quint8(c);
    // 0 minus the low bit is all ones when the bit is set and 0 otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A ZIP archive of stored (uncompressed) entries.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& files) {
  // Two buffers grow side by side: out takes each entry's header and data, central the directory
  // records that point back to them. The directory can only follow once all entries are written.
  QByteArray out, central;
  auto le16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  // Low half first, and each half low byte first, so the result is little-endian on any host.
  auto le32 = [&](QByteArray& b, quint32 v) { le16(b, quint16(v & 0xFFFF)), le16(b, quint16(v >> 16)); };
  for (const auto& [name, data] : files) {
    // Taken before the local header is appended, because the directory must point at the start of
    // that header.
    const quint32 offset = quint32(out.size());
    const quint32 crc = crc32(data);
    out.append("PK\x03\x04", 4);
    // Version 2.0, no flags, method 0 (stored), time 0 and the date 0x21, which is 1 January 1980,
    // the earliest a ZIP can hold. With a fixed date the same rows always give the same bytes.
    le16(out, 20), le16(out, 0), le16(out, 0), le16(out, 0), le16(out, 0x21);
    // Both sizes, compressed and uncompressed, are the data's own, as nothing is compressed.
    le32(out, crc), le32(out, quint32(data.size())), le32(out, quint32(data.size()));
    le16(out, quint16(name.size())), le16(out, 0);
    out.append(name).append(data);
    central.append("PK\x01\x02", 4);
    // The directory record has one version field more than the local header; the rest of the line
    // repeats its values. Checksum, sizes and name must also be the same in both places.
    le16(central, 20), le16(central, 20), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0x21);
    le32(central, crc), le32(central, quint32(data.size())), le32(central, quint32(data.size()));
    // The zeros are the lengths of the extra field and the comment, the disk number and the
    // internal attributes; the external attributes follow as 32 bits.
    le16(central, quint16(name.size())), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
    le32(central, 0), le32(central, offset);
    central.append(name);
  }
  // Must be read before central is appended, since the end record gives the directory's start as
  // well as its length.
  const quint32 centralAt = quint32(out.size());
  out.append(central);
  out.append("PK\x05\x06", 4);
  // The entry count is written twice, for this disk and for the whole archive. It has 16 bits,
  // plenty for the five parts of a workbook.
  le16(out, 0), le16(out, 0), le16(out, quint16(files.size())), le16(out, quint16(files.size()));
  le32(out, quint32(central.size())), le32(out, centralAt), le16(out, 0);
  return out;
}

QString xmlEscaped(const QString& v) { return v.toHtmlEscaped(); }

// Builds the smallest set of parts a spreadsheet program needs to open the file. A reader goes
// from the package relationships to the workbook, and from there by rId1 to the sheet, so the
// paths and ids in these strings must agree with each other and with the entry names at the end.
QByteArray xlsxOf(const QJsonArray& items) {
  QString sheet = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
  QList<QStringList> rows{exportHeader()};
  rows += exportRows(items);
  for (const QStringList& r : rows) {
    sheet += QStringLiteral("<row>");
    // Each cell holds its own text, which saves a shared-strings part. Numbers are therefore
    // stored as text too. Rows and cells have no references, so their order alone gives their
    // position.
    for (const QString& f : r) sheet += QStringLiteral("<c t=\"inlineStr\"><is><t>") + xmlEscaped(f) + "</t></is></c>";
    sheet += QStringLiteral("</row>");
  }
  sheet += QStringLiteral("</sheetData></worksheet>");
  // Declares the type of each part. The two overrides are needed because the default for "xml" is
  // only the generic type.
  const QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  // The r:id here is looked up in the workbook's own relationships, not in the package's, which
  // happen to use rId1 as well.
  const QByteArray workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Ring groups\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // The target is relative to the folder xl, where the workbook lies.
  const QByteArray workbookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  // Entry names have no leading slash, unlike the PartName values above. The relationship files
  // must lie in a _rels folder next to what they describe.
  return zipOf({{"[Content_Types].xml", types},
                {"_rels/.rels", rels},
                {"xl/workbook.xml", workbook},
                {"xl/_rels/workbook.xml.rels", workbookRels},
                {"xl/worksheets/sheet1.xml", sheet.toUtf8()}});
}

// One A4 page of Helvetica text lines, with a correct cross-reference table.
QByteArray pdfOf(const QJsonArray& items) {
  // Sets 11 point type, a start at x 50, y 790 and a line step of 14. The ' operator steps down
  // before it draws, so the header stands at 776 and the first row at 762, on a page 842 high.
  QByteArray text = "BT /F1 11 Tf 50 790 Td 14 TL";
  QList<QStringList> rows{exportHeader()};
  rows += exportRows(items);
  for (const QStringList& r : rows) {
    QByteArray line = r.join(QStringLiteral("  ")).toLatin1();
    // Backslashes go first; done last, the ones added before the brackets would be doubled too.
    // "Sales (EU)" becomes "Sales \(EU\)". An unescaped bracket could end the string early.
    line.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    text += " (" + line + ") '";
  }
  text += " ET";
  // An object's number is its place in this list plus one, and references such as "4 0 R" rely on
  // it, so a new object belongs at the end. Length counts the text alone, without the line breaks
  // around it.
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  QByteArray out = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    // Noted before the object is written, as the cross-reference table needs the byte where "1 0
    // obj" begins. The first is 9, the length of the header line.
    offsets.append(out.size());
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // The count is one more than the objects, because entry 0 is the fixed head of the free list.
  out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
  // then a space and the line feed. Dropping the space before the line feed would shift all later
  // entries.
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  // Size again includes entry 0, Root names the catalog, and startxref gives the byte where the
  // table starts, which is where readers begin.
  out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// The checks every report route shares: the scope and the bounds.
std::optional<Reply> refused(DevServer& s, const Request& r, QString* from, QString* until) {
  // The scope comes before the bounds, so a caller without it gets 403 even with a bad query. An
  // empty result means the request may go on, and only then are both texts filled and checked.
  if (!mayRead(s, r.user)) return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
  *from = r.queryValue(QStringLiteral("from"));
  *until = r.queryValue(QStringLiteral("until"));
  const std::optional<QDateTime> start = bound(*from);
  // An absent from is an empty text, which fails the pattern; that is what makes it required.
  if (!start) return badRequest(QStringLiteral("bad from"));
  // An absent until is allowed and stays empty, but "until=" without a value is refused. An end
  // equal to the start is refused as well.
  if (r.query.contains(QLatin1String("until="))) {
    const std::optional<QDateTime> end = bound(*until);
    if (!end || *end <= *start) return badRequest(QStringLiteral("bad until"));
  }
  return std::nullopt;
}

// The common path of the three JSON reports: check, pick the items, add totals and echo the
// bounds. The items are not filtered by the period. totals is a plain function pointer, so the
// lambdas passed for it can't capture anything.
Reply report(DevServer& s, const Request& r, const QString& name, QJsonArray (*defaults)(),
             QJsonObject (*totals)(const QJsonArray&), bool ringGroups) {
  QString from, until;
  if (auto no = refused(s, r, &from, &until)) return *no;
  const QJsonArray items = itemsOf(s, name, defaults);
  QJsonObject body{{"from", from},
                   {"items", items},
                   {"totals", totals(items)},
                   {"until", until.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) : until}};
  // Fixed figures that only the ring group report carries; they stay the same when the state
  // replaces the items.
  if (ringGroups) {
    body.insert(QStringLiteral("distinct_answered"), 29);
    body.insert(QStringLiteral("distinct_calls"), 33);
  }
  return Reply::json(body);
}

// As the handlers hold the server by pointer, it has to outlive them.
const ModuleRegistry::Add kReports([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/reports/ring-groups"), [s](const Request& r) {
    // The totals fit the default rows: 22 and 9 answered make 31, 4 and 0 missed make 4. The
    // lambda ignores the items it is given, so other rows from the state don't change them.
    return report(
        *s, r, QStringLiteral("ring_groups"), defaultRingGroups,
        [](const QJsonArray&) { return ringTotals(87.1, 31, 4, 150'000); }, true);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/reports/sla"), [s](const Request& r) {
    // Totals from the state take a path of their own, as report() can only call a function without
    // captures. The path has to call refused() itself, or it would answer without checking the
    // scope and the bounds.
    const QVariant totals = s->state().value(QStringLiteral("reports.sla.totals"));
    if (totals.isValid()) {
      QString from, until;
      if (auto no = refused(*s, r, &from, &until)) return *no;
      return Reply::json(QJsonObject{{"from", from},
                                     {"items", itemsOf(*s, QStringLiteral("sla"), defaultSla)},
                                     {"totals", QJsonObject::fromVariantMap(totals.toMap())},
                                     {"until", until}});
    }
    // Equal to the Sales row, since Support adds only zeros.
    return report(
        *s, r, QStringLiteral("sla"), defaultSla, [](const QJsonArray&) { return slaTotals(40, 3, 82.5, 43); }, false);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/reports/queues"), [s](const Request& r) {
    const QVariant totals = s->state().value(QStringLiteral("reports.queues.totals"));
    if (totals.isValid()) {
      QString from, until;
      if (auto no = refused(*s, r, &from, &until)) return *no;
      return Reply::json(QJsonObject{{"from", from},
                                     {"items", itemsOf(*s, QStringLiteral("queues"), defaultQueues)},
                                     {"totals", QJsonObject::fromVariantMap(totals.toMap())},
                                     {"until", until}});
    }
    // The sum of the two default queues: 40 and 2 answered, 3 and 0 abandoned; 42 of 45 is 93.3
    // percent.
    return report(
        *s, r, QStringLiteral("queues"), defaultQueues, [](const QJsonArray&) { return queueTotals(42, 3, 93.3); },
        false);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/reports/ring-groups/export"), [s](const Request& r) {
    QString from, until;
    // The bounds are checked as for the JSON reports, but the rows don't depend on them.
    if (auto no = refused(*s, r, &from, &until)) return *no;
    const QString format = r.queryValue(QStringLiteral("format"));
    const QJsonArray items = itemsOf(*s, QStringLiteral("ring_groups"), defaultRingGroups);
    Reply reply;
    // Looked up before the format is known to be valid, but used only after the branches below, so
    // an unknown format gets 400 even if the state has an entry for it.
    const QVariant custom = s->state().value(QStringLiteral("reports.export.") + format);
    if (format == u"csv") {
      reply.body = csvOf(items);
      reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/csv; charset=utf-8")});
    } else if (format == u"xlsx") {
      reply.body = xlsxOf(items);
      reply.headers.append({QByteArrayLiteral("Content-Type"),
                            QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    } else if (format == u"pdf") {
      reply.body = pdfOf(items);
      reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/pdf")});
    } else {
      return badRequest(QStringLiteral("bad format"));
    }
    // Replaces only the body; the Content-Type of the chosen format stays. A test can thus serve a
    // damaged file under the right type.
    if (custom.isValid()) reply.body = QByteArray::fromBase64(custom.toString().toLatin1());
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
