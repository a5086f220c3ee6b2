#pragma once

// The stock bill in a window: one frame for every kind of bill that is entered
// line by line and posted to the stock counters (purchase bills, stock-take
// bills). A window states its kind (BillKind) and wires keys and buttons to
// this class; the rules live here and run without a screen.
//
//   state 1 (new):     a bill that exists only in memory, under a provisional id
//                      and number that the save takes again inside its transaction;
//   state 2 (change):  a stored bill being changed;
//   state 3 (browse):  a stored bill shown read-only (or none).
//
// The master row (M, every djm column) and the lines (D, every djd column and
// the shown item fields _spname, _spmodal, _spdw, _kc) are record sets held in
// memory; Save() writes them in one transaction: take the final id and number
// (new bill), take the stored quantities back out of the stock counters
// (changed bill), write the master, replace the lines, advance the numbering,
// post the new quantities. A failure rolls everything back and keeps the bill
// on the screen as it was, to be corrected and saved again.
//
// Every refusal and outcome is reported through onMessage, in the order the
// user sees them; the window shows them as message boxes.

#include "db/RecordSet.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The sane bounds of a bill line: a bar code scanned into the quantity box, or
// a negative price, is refused with a message.
inline constexpr double kMaxBillQuantity = 999999;
inline constexpr double kMaxBillPrice = 9999999;

struct BillKind {
    QString billType;         // djm.djtype and the djparams row of the numbering
    bool needsSeller = false; // a purchase bill names its supplier
    bool checksStock = false; // a stock-take bill checks stock under parameter "KC"
};

BillKind PurchaseBillKind();  // "101"
BillKind StockTakeBillKind(); // "302"

struct BillMessage {
    enum class Icon { Information, Error };
    QString text;
    QString caption;
    Icon icon = Icon::Error;
    bool operator==(const BillMessage&) const = default;
};

// One item whose stock a stock-take bill would drive below zero.
struct StockShortage {
    QString spno;
    double stock = 0;  // on hand now (the stored bill included)
    double change = 0; // what the save adds: the bill's new quantity less its stored one
};

class BillDoc final {
  public:
    enum { StateNew = 1, StateChange = 2, StateBrowse = 3 };

    explicit BillDoc(BillKind kind);
    BillDoc(const BillDoc&) = delete;
    BillDoc& operator=(const BillDoc&) = delete;

    const BillKind& kind() const { return m_kind; }
    const QString& BillType() const { return m_kind.billType; }

    RecordSet M; // the master row
    RecordSet D; // the lines

    int EditState = StateBrowse;
    int NextLineNo = 1;

    std::function<void(const BillMessage&)> onMessage;
    // The state changed (the window applies it to its controls).
    std::function<void()> onStateChange;

    // Showing bills --------------------------------------------------------------------
    // A stored bill (or, voided, one of the archive); pid 0 starts a new bill in memory.
    void LoadBill(int pid, bool voided = false);
    // The newest stored bill of the type, or an empty window.
    void LoadLatestBill();
    bool HasBill() const { return !M.isEmpty(); }
    int Pid() const;
    bool IsVoided() const { return m_voided; }

    // Commands ---------------------------------------------------------------------------
    void Append(); // "增加": a new bill in state 1
    // "修改": state 2. Refused (with its message) for a voided bill and for either
    // bill of a reversal; nothing happens without a bill.
    bool Modify();
    // "取消": pending line and master changes dropped; a cancelled new bill shows the latest one.
    void Cancel();
    // Unsaved changes (asked about when the page closes).
    bool IsModified() const;

    // Master fields (the header boxes); outside the edit states they are refused.
    void SetDate(const QDate& date);
    void SetSeller(const QString& sellerno);
    void SetMemo(const QString& memo);
    QString SellerName() const; // "" when none or unknown

    // Lines ----------------------------------------------------------------------------
    // Appends a line with the item at quantity 1 and its purchase price and posts
    // it; false when refused (the message is reported).
    bool AddItemLine(const QString& spno);
    // Puts an item on the current line (in edit): its purchase price and shown fields.
    void SetLineItem(const QString& spno);
    // A new empty line to be filled in the grid.
    void AppendLine();
    // Deletes the current line (a pending edit is posted first).
    bool DeleteLine();
    // The line checks of a post: "" when the line may be posted.
    BillMessage LineRefusal() const;
    double Total() const; // sum of the rounded line amounts, rounded

    // Saving -----------------------------------------------------------------------------
    // The master checks: an empty text when the bill may be saved.
    BillMessage MasterRefusal() const;
    // Stock-take bills: the items whose stock the save would drive below zero, per
    // item from the bill's new quantity against its stored one, unrounded.
    QList<StockShortage> StockShortages() const;
    // params "KC": 1 warn, 2 warn and refuse, anything else no check.
    static int StockCheckMode();
    // The whole save; true when committed (the bill is then shown in browse state).
    bool Save();

    // Void and reversal (browse state, the maker only) -------------------------------------
    // "" when the shown bill may be voided / reversed, else the refusal to show.
    BillMessage VoidRefusal() const;
    BillMessage ReverseRefusal() const;
    // After the refusal check and the user's yes: VoidBill / ReverseBill, then the
    // latest bill is shown and "作废成功" / "红冲成功" (or the failure) reported.
    bool Void();
    bool Reverse();

  private:
    void report(const QString& text, const QString& caption, BillMessage::Icon icon) const;
    void setState(int state);
    void loadLines(int pid, bool voided);
    void fillItemFields(const QString& spno);
    bool beforeLinePost(RecordSet& rs);
    void afterLineChange();
    BillMessage makerRefusal(const QString& text, bool adminMayChange) const;
    BillMessage closedRefusal(const QString& action) const;
    void writeBill(int oldPid);

    BillKind m_kind;
    bool m_voided = false;
    bool m_loading = false; // rows arriving from the database are no user changes
    bool m_dirty = false;   // changed since loaded
};
