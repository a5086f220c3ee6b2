#pragma once

// What the member windows read and write, without widgets: the member list
// and the member picker's list (typed text matched literally), a member's
// front-desk purchases and manual adjustments, and the points adjustment.
// Every value is bound; the queries are the caller's (any Query on the
// connection), opened here and left open for the caller to read.

#include <QString>

class Query;

// How many members a search shows at once: the member list its first 1000,
// the member picker (one search per keystroke) its first 200; the rest
// follow when the user reaches the end of them.
inline constexpr int kMemberListFirstRows = 1000;
inline constexpr int kMemberPickFirstRows = 200;

// A date range of the detail pages: texts as stored ("yyyy-MM-dd HH:mm:ss");
// no range when either end is empty.
struct MemberDateRange {
    QString from;
    QString to;
    bool isSet() const { return !from.isEmpty() && !to.isEmpty(); }
};

// The member list: every member column plus _typename (name of the member's
// type, Null when none) and _score (qcscore + hjscore, Null as 0), in card
// order. typeno empty: every type. text not empty: card number, name or
// telephone contains it (quotes, "%", "_" and "\" are plain characters).
// maxRows > 0: only the first maxRows rows (the list shows a first screenful
// at once and the rest on demand).
void OpenMemberList(Query& q, const QString& typeno, const QString& text, int maxRows = 0);
// One row of the list, by card number (the row written by the editor).
void OpenMemberListRow(Query& q, const QString& membercode);

// The member picker's list: every member column plus typename and score.
// By text as above (an empty text closes the query: no list), or by type
// (an empty type lists the members without a type).
void OpenMemberPickByText(Query& q, const QString& text, int maxRows = 0);
void OpenMemberPickByType(Query& q, const QString& typeno, int maxRows = 0);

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
