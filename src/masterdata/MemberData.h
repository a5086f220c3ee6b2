#pragma once

// What the member windows read and write, without widgets: the member list
// and the member picker's list (typed text matched literally), a member's
// front-desk purchases and manual adjustments, and the points adjustment.
// Every value is bound; the queries are the caller's (any Query on the
// connection), opened here and left open for the caller to read, or
// described for a list that reads them page by page.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class Query;

// How many members a search shows at once: the member list its first 1000,
// the member picker (one search per keystroke) its first 200; the rest
// follow when the user reaches the end of them or asks for them.
inline constexpr int kMemberListFirstRows = 1000;
inline constexpr int kMemberPickFirstRows = 200;

// A date range of the detail pages: texts as stored ("yyyy-MM-dd HH:mm:ss");
// no range when either end is empty.
struct MemberDateRange {
    QString from;
    QString to;
    bool isSet() const { return !from.isEmpty() && !to.isEmpty(); }
};

// A member search as the list windows read it, page by page in card order
// (widgets/PagedList.h): "select <columns> from <from> where <where> order by
// <key>", every value in binds. key is the card number, "+m.membercode" for
// a text of three characters and more (see MemberData.cpp), usable both in
// "order by" and in "key > :last"; keyField is its field in the rows.
struct MemberQuery {
    QString columns;
    QString from;
    QString where; // empty: every member
    QList<std::pair<QString, QVariant>> binds;
    QString key;
    QString keyField = QStringLiteral("membercode");
};

// The member list: every member column plus _typename (name of the member's
// type, Null when none) and _score (qcscore + hjscore, Null as 0), in card
// order. typeno empty: every type. text not empty: card number, name or
// telephone contains it (quotes, "%", "_" and "\" are plain characters).
MemberQuery MemberListQuery(const QString& typeno, const QString& text);
// The member picker's list: every member column plus typename and score. By
// text as above (not empty), or by type (an empty type: the members without
// a type).
MemberQuery MemberPickByTextQuery(const QString& text);
MemberQuery MemberPickByTypeQuery(const QString& typeno);

// Opens a member search in one read: maxRows > 0 reads only its first
// maxRows rows.
void OpenMemberQuery(Query& q, const MemberQuery& search, int maxRows = 0);
// The searches above opened in one read.
void OpenMemberList(Query& q, const QString& typeno, const QString& text, int maxRows = 0);
// An empty text closes the query: no list.
void OpenMemberPickByText(Query& q, const QString& text, int maxRows = 0);
void OpenMemberPickByType(Query& q, const QString& typeno, int maxRows = 0);
// One row of the list, by card number (the row written by the editor).
void OpenMemberListRow(Query& q, const QString& membercode);

// The lines of a member's front-desk sales (type 203, voided bills not
// included) with the bill's date and number and the item's name, model and
// unit, oldest first.
void OpenMemberSales(Query& q, const QString& membercode, const MemberDateRange& range = {});
// A member's manual adjustments, oldest first.
void OpenMemberAdjustments(Query& q, const QString& membercode, const MemberDateRange& range = {});

// An adjustment must be at least 0.00001 either way.
bool AdjustmentAccepted(double amount);

// Logs the adjustment in memberadjust (now, the operator's name, the card
// number, the amount, the remark) and adds the amount to the member's
// hjscore (Null counted as 0), in one transaction on dmMain's connection.
// Any error rolls both back and is thrown (SqlError), also when no member
// has the card number.
void AdjustScore(const QString& membercode, const QString& remark, double amount);
