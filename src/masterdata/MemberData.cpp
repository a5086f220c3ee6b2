/*
 * Builds and opens the SQL behind the member list, the member picker and a member's detail pages,
 * and records points adjustments. A search is first described as a MemberQuery, which
 * OpenMemberQuery joins into one select with an order and an optional limit; list and picker
 * differ only in their columns and in how a type narrows the rows. Detail pages go through
 * openDetail, which adds an optional date range before the order. AdjustScore writes the log row
 * and the member's hjscore inside one transaction, using dmMain's shared exec query.
 */
#include "masterdata/MemberData.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"

#include <QDateTime>
#include <cmath>

namespace {

// Card number, name or telephone contains the text, taken literally, bound
// as :con. A text without ASCII letters (card numbers, telephones, Chinese
// names: nearly every search) is found with instr, a plain substring search
// that costs less than like; like is needed to match letters in either case.
bool HasAsciiLetter(const QString& text) {
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
    return false;
}

// The one :con name appears in all three clauses, so a single bind serves them; instr has no
// wildcards, so its text is bound as typed.
QString TextCondition(const QString& text) {
    if (HasAsciiLetter(text))
        return QStringLiteral("(m.membercode like :con escape '\\' or m.membername like :con escape '\\' or "
                              "m.phone like :con escape '\\')");
    return QStringLiteral(
        "(instr(m.membercode,:con)>0 or instr(m.membername,:con)>0 or instr(m.phone,:con)>0)");
}

// Must pick the same branch as TextCondition: "138" is bound as is for instr, while "ab" goes
// through LikeAnywhere for the escaped like pattern.
QVariant TextValue(const QString& text) {
    return HasAsciiLetter(text) ? LikeAnywhere(text) : text;
}

// Null point columns count as 0, so a member with qcscore 10 and hjscore Null scores 10 instead of
// Null.
const QString kScore =
    QStringLiteral("iif(isnull(m.qcscore),0,m.qcscore)+iif(isnull(m.hjscore),0,m.hjscore)");
const QString kMemberFrom = QStringLiteral("member m left join membertype t on m.typeno=t.typeno");

// The card order of a text search. A text of three characters and more
// usually matches few members: reading the table straight through and
// sorting the few matches is fastest ("+" keeps SQLite from walking the
// card number index instead, also for the rows after a page). A shorter text
// usually matches many: walking the index in card order stops as soon as the
// first rows are found.
QString textKey(const QString& text) {
    // "138" gives "+m.membercode" and "13" gives "m.membercode"; the rows come in the same order
    // either way, and only the plan SQLite picks differs.
    return text.size() >= 3 ? QStringLiteral("+m.membercode") : QStringLiteral("m.membercode");
}

MemberQuery textSearch(const QString& columns, const QString& text) {
    MemberQuery s;
    s.columns = columns;
    s.from = kMemberFrom;
    s.where = TextCondition(text);
    s.binds = {{QStringLiteral("con"), TextValue(text)}};
    s.key = textKey(text);
    return s;
}

const QString kListColumns =
    QStringLiteral("m.*,t.typename as _typename,") + kScore + QStringLiteral(" as _score");
const QString kPickColumns = QStringLiteral("m.*,t.typename,") + kScore + QStringLiteral(" as score");

// The range clause goes before the order, and :sdt and :edt are bound only when it was added, so a
// missing end leaves neither in the statement; between includes both ends and compares the stored
// texts, which sort as dates in that format.
void openDetail(Query& q, QString sql, const QString& dateColumn, const QString& order,
                const QString& membercode, const MemberDateRange& range) {
    if (range.isSet())
        sql += QStringLiteral(" and ") + dateColumn + QStringLiteral(" between :sdt and :edt");
    sql += QStringLiteral(" order by ") + order;
    q.setSql(sql);
    q.bind(QStringLiteral("membercode"), membercode);
    if (range.isSet()) {
        q.bind(QStringLiteral("sdt"), range.from);
        q.bind(QStringLiteral("edt"), range.to);
    }
    q.open();
}

} // namespace

// With typeno "V" and a text, where becomes "m.typeno=:typeno and (...)"; without a text, the
// empty where becomes the type condition alone; without either, every member is listed.
MemberQuery MemberListQuery(const QString& typeno, const QString& text) {
    MemberQuery s = text.isEmpty()
                        ? MemberQuery{kListColumns, kMemberFrom, {}, {}, QStringLiteral("m.membercode")}
                        : textSearch(kListColumns, text);
    if (!typeno.isEmpty()) {
        s.where = s.where.isEmpty() ? QStringLiteral("m.typeno=:typeno")
                                    : QStringLiteral("m.typeno=:typeno and ") + s.where;
        s.binds.push_front({QStringLiteral("typeno"), typeno});
    }
    return s;
}

MemberQuery MemberPickByTextQuery(const QString& text) {
    return textSearch(kPickColumns, text);
}

MemberQuery MemberPickByTypeQuery(const QString& typeno) {
    // Members whose type code is empty are stored with Null or "".
    if (typeno.isEmpty())
        return {kPickColumns,
                kMemberFrom,
                QStringLiteral("(m.typeno is null or m.typeno='')"),
                {},
                QStringLiteral("m.membercode")};
    return {kPickColumns,
            kMemberFrom,
            QStringLiteral("m.typeno=:typeno"),
            {{QStringLiteral("typeno"), typeno}},
            QStringLiteral("m.membercode")};
}

// maxRows 200 ends the statement with "order by m.membercode limit 200"; 0 or a negative count
// adds no limit. Values are bound by name only after setSql.
void OpenMemberQuery(Query& q, const MemberQuery& search, int maxRows) {
    q.setSql(QStringLiteral("select ") + search.columns + QStringLiteral(" from ") + search.from +
             (search.where.isEmpty() ? QString() : QStringLiteral(" where ") + search.where) +
             QStringLiteral(" order by ") + search.key +
             (maxRows > 0 ? QStringLiteral(" limit ") + QString::number(maxRows) : QString()));
    for (const auto& [name, value] : search.binds)
        q.bind(name, value);
    q.open();
}

void OpenMemberList(Query& q, const QString& typeno, const QString& text, int maxRows) {
    OpenMemberQuery(q, MemberListQuery(typeno, text), maxRows);
}

void OpenMemberListRow(Query& q, const QString& membercode) {
    // The same columns as the list, so the row carries _typename and _score just as the list rows
    // do.
    q.setSql(QStringLiteral("select ") + kListColumns + QStringLiteral(" from ") + kMemberFrom +
             QStringLiteral(" where m.membercode=:membercode"));
    q.bind(QStringLiteral("membercode"), membercode);
    q.open();
}

void OpenMemberPickByText(Query& q, const QString& text, int maxRows) {
    // Closing here keeps an empty search box from listing the whole table.
    if (text.isEmpty()) {
        q.close();
        return;
    }
    OpenMemberQuery(q, MemberPickByTextQuery(text), maxRows);
}

void OpenMemberPickByType(Query& q, const QString& typeno, int maxRows) {
    OpenMemberQuery(q, MemberPickByTypeQuery(typeno), maxRows);
}

void OpenMemberSales(Query& q, const QString& membercode, const MemberDateRange& range) {
    // Here m is the bill header djm, not the member; ordering by date, then pid, then line number
    // xh keeps each bill's lines together and in order.
    openDetail(
        q,
        QStringLiteral("select d.*,m.djdate,m.djno,g.spname,g.spmodal,g.spdw from (djm m inner join djd d "
                       "on m.pid=d.pid) inner join goods g on d.spno=g.spno where "
                       "m.membercode=:membercode and m.djtype ='203'"),
        QStringLiteral("m.djdate"), QStringLiteral("m.djdate,m.pid,d.xh"), membercode, range);
}

void OpenMemberAdjustments(Query& q, const QString& membercode, const MemberDateRange& range) {
    openDetail(q, QStringLiteral("select * from memberadjust where membercode=:membercode"),
               QStringLiteral("addate"), QStringLiteral("addate,pid"), membercode, range);
}

bool AdjustmentAccepted(double amount) {
    // isfinite turns away NaN and infinities; 0.000009 is refused, while -0.00001 and 0.00001 are
    // accepted.
    return std::isfinite(amount) && std::fabs(amount) >= 0.00001;
}

void AdjustScore(const QString& membercode, const QString& remark, double amount) {
    Transaction t(dmMain->conn);
    Query& q = dmMain->qryExec;
    // guard is declared after t, so it is destroyed first: the shared query is closed before the
    // Transaction object ends, both on a normal return and when an exec throws.
    struct CloseOnExit {
        Query& q;
        ~CloseOnExit() { q.close(); }
    } guard{q};
    q.setSql(QStringLiteral("insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values "
                            "(:addate,:ad_psn,:membercode,:adscore,:admm)"));
    q.bind(QStringLiteral("addate"), DateTimeToDb(QDateTime::currentDateTime()));
    q.bind(QStringLiteral("ad_psn"), CurOperName);
    q.bind(QStringLiteral("membercode"), membercode);
    q.bind(QStringLiteral("adscore"), amount);
    q.bind(QStringLiteral("admm"), remark);
    q.exec();
    // The insert runs first; if the update then finds no member, the throw below leaves the
    // transaction uncommitted, so the log row goes too.
    q.setSql(QStringLiteral(
        "update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score where membercode=:membercode"));
    q.bind(QStringLiteral("score"), amount);
    q.bind(QStringLiteral("membercode"), membercode);
    q.exec();
    if (q.numRowsAffected() == 0)
        throw SqlError(QStringLiteral("会员卡号 %1 不存在").arg(membercode));
    t.commit();
}
