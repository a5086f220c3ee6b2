#pragma once

// The front-desk sale in progress, apart from any widget: the master fields of
// the bill (type "203"), its lines with their line numbers, the attached member
// and the rules of the member's type, and the totals. TfrmDjLs shows it through a
// table model and wires its keys and buttons to it:
//
//   FormShow, "CLEAR", after a save and after holding   -> NewBill()
//   Enter in edtInput, one hit of FindGoods (or the
//     item picker's SelCode)                           -> AddItem(code)
//   "DEL"                                              -> DeleteLine(current)
//   "VIP" (and checkout's "*"): when membercode() is not empty ask
//     kAskClearMemberText ("询问"); Yes -> RemoveMember(), No -> stop;
//     then the member picker; on OK                    -> AttachMember(picked)
//   after a recall                                      -> done by RecallSale
//   pnlTip caption                                      -> TipText() (window-text colour)
//   line colours                                        -> SaleLine::drawnGreen()/drawnRed()
//   "ZK", "SL", "DIS", "PRICE", "FREE", "BACK"          -> LineAdjust.h
//   "SAVE"                                              -> SaveSale.h
//   "UP"                                                -> HeldBill.h
//   "PRT"                                               -> ReturnLoad.h, Receipt.h
//
// Once a sale has been saved (isSaved()) it can no longer be changed or saved
// again: every changing call refuses (returns false / -1) until NewBill().

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Kinds of line (opertype).
inline const QString kLineSale = QStringLiteral("销售");
inline const QString kLineReturn = QStringLiteral("退货");
inline const QString kLineGift = QStringLiteral("赠送");

// The question of "VIP" when the sale already has a member.
inline const QString kAskClearMemberText = QStringLiteral("本单已选择会员，是否清除？");
// Enter in the input box when no item matches (caption "提示", information icon).
inline const QString kNoSuchGoodsText = QStringLiteral("商品不存在");

// Why a card cannot be used for a sale: "" when it can. A card that is not on
// file (deleted meanwhile) is refused always; a blocked member (state "禁用") or
// one whose overdate lies before today only when allowInactive is false (a
// return of such a member's sale still takes the points back). Texts for the
// caption "提示".
QString MemberRefusal(const QString& code, bool allowInactive = false);

// One line of the sale (a djd row in the making) with the item values the grid
// shows beside it.
struct SaleLine {
    int xh = 0;
    QString spno;
    double sl = 0;
    double price1 = 0; // list price before discount ("原价")
    double zkd = 1;    // discount factor; 1 = none
    double price = 0;  // unit price charged
    double je = 0;     // RoundFixed(sl × price, 2)
    QString opertype = kLineSale;

    // Read from goods (and bala) when the line gets its item; left empty/0 for
    // an item that is not on file.
    QString spname;
    QString spmodal;
    QString spdw;
    double score = 0; // _score: points of one unit (goods.score)
    double kc = 0;    // _kc: stock on hand when the line was added

    double je1() const;    // _je1: RoundFixed(price1 × sl, 2)
    double zscore() const; // _zscore: RoundFixed(score × sl, 2)
    bool drawnRed() const { return sl < 0; }                    // wins over green
    bool drawnGreen() const { return !drawnRed() && zkd < 1; }
};

// The rules of the attached member's type (membertype row).
struct MemberRules {
    QString zktype;    // pricing rule: "ZK", "VIP", "LS", "XS"; empty without a member
    double zkd = 1;    // discount factor of "ZK"
    QString jftype;    // points rule: "NOT", "JE", "SP"; empty without a member
    double jfrate = 0; // amount that earns one point under "JE"
};

// A member as the member picker hands it back (SelCode, SelName, SelTypeNo,
// SelTypeName, SelScore) and as the four member boxes show it.
struct SaleMember {
    QString code;     // edtMCode; a member is attached exactly when this is not empty
    QString name;     // edtMName
    QString typeNo;
    QString typeName; // edtMType
    double score = 0; // edtMScore: current points when the member was attached
    QString scoreText() const; // the text of edtMScore
};

class SaleBill final {
public:
    SaleBill() = default;

    // Starts a new sale: djtype "203", the next number of type "203" (not taken
    // yet), now as date and time, the operator's name; no lines, no member.
    void NewBill();

    // Master fields.
    int pid() const { return m_pid; } // 0 until saved
    QString djtype() const { return m_djtype; }
    QString djno() const { return m_djno; }
    QDateTime djdate() const { return m_djdate; }
    QString psnDj() const { return m_psnDj; }
    // The attached member's card: what djm.membercode stores and what the save
    // credits (one field, the member box edtMCode).
    QString membercode() const { return m_member.code; }
    double hjje() const { return m_hjje; }   // sum of the line amounts (UpdateTotals)
    double skje() const { return m_skje; }   // set by the save
    double zlje() const { return m_zlje; }   // set by the save
    std::optional<double> score() const { return m_score; } // points of the saved sale

    // Lines.
    const QList<SaleLine>& lines() const { return m_lines; }
    const SaleLine& line(int i) const { return m_lines.at(i); }
    int lineCount() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    bool validLine(int i) const { return i >= 0 && i < lineCount(); }
    int nextLineNo() const { return m_nextLineNo; }

    // Appends a line for the item: xh := NextLineNo, "销售", quantity 1, priced
    // by the member's rule (PriceLine), amount and totals follow. Returns its
    // index, -1 when the sale is saved.
    int AddItem(const QString& spno);
    // Deletes a line; NextLineNo becomes the last line's xh + 1 (1 when none is
    // left), so deleting a middle line leaves a gap. False when refused.
    bool DeleteLine(int i);

    // Changes one line (or every line) through fn, then runs the line events:
    // je := RoundFixed(sl × price, 2) (unless keepAmount) and UpdateTotals.
    // False when the sale is saved or the index is out of range.
    bool EditLine(int i, const std::function<void(SaleLine&)>& fn, bool keepAmount = false);
    bool EditAllLines(const std::function<void(SaleLine&)>& fn);

    // Prices a line by the pricing rule: price1, zkd, price := RoundFixed(..., 2).
    void PriceLine(int i);
    // hjje := the amount sum. The totals the grid footer shows:
    void UpdateTotals();
    double totalQty() const;        // sum of sl
    double totalAmount() const { return m_hjje; }
    double totalListAmount() const; // sum of _je1, two decimals
    double totalLinePoints() const; // sum of _zscore, two decimals
    QString qtyText() const;        // the quantity footer as text ("3", "2.5")
    QString amountText() const;     // the amount footer, "0.00"
    // "    总数量：%.2f  总金额：%.2f"
    QString TipText() const;

    // Member.
    const SaleMember& member() const { return m_member; }
    bool hasMember() const { return !m_member.code.isEmpty(); }
    const MemberRules& rules() const { return m_rules; }
    // Reads the member type; keeps the rules when there is no such type.
    void LoadMemberType(const QString& typeno);
    // Member boxes and membercode emptied, rules back to none.
    void ClearMember();
    // The picked member: boxes, membercode, its type's rules, every line repriced
    // (a gift line stays at price 0). False, and nothing changes, when the card is
    // refused (MemberRefusal).
    bool AttachMember(const SaleMember& m);
    // "Yes" to kAskClearMemberText: ClearMember, then every line back to lsprice
    // with zkd 1 (also lines whose price was changed by hand; a gift line keeps
    // price 0).
    bool RemoveMember();
    // Fills the member boxes from member and membertype for membercode() and loads
    // the type's rules (after a recall). False when the card is not on file: the
    // card stays attached (and checkout refuses it) with no rules.
    bool ShowMemberInfo();

    // A whole-bill return loaded from a saved sale: that bill's id and the points
    // it earned (no value when it earned none); the save takes back no more.
    int returnOf() const { return m_returnOf; }
    std::optional<double> returnedScore() const { return m_returnedScore; }

    // After a committed save the sale is read-only until NewBill().
    bool isSaved() const { return m_saved; }

private:
    friend class SaleSaver;      // SaveSale.cpp
    friend class SaleBillLoader; // HeldBill.cpp, ReturnLoad.cpp
    // A card as a held or saved bill names it; ShowMemberInfo fills the rest.
    void setMembercode(const QString& code) {
        ClearMember();
        m_member.code = code;
    }
    void setReturnOf(int pid, std::optional<double> score) {
        m_returnOf = pid;
        m_returnedScore = score;
    }

    int m_pid = 0;
    QString m_djtype = QStringLiteral("203");
    QString m_djno;
    QDateTime m_djdate;
    QString m_psnDj;
    double m_hjje = 0;
    double m_skje = 0;
    double m_zlje = 0;
    std::optional<double> m_score;

    QList<SaleLine> m_lines;
    int m_nextLineNo = 1;
    SaleMember m_member;
    MemberRules m_rules;
    int m_returnOf = 0;
    std::optional<double> m_returnedScore;
    bool m_saved = false;
};

// What the loaders of held sales and returns copy into a sale beyond its public
// operations (HeldBill.cpp, ReturnLoad.cpp).
class SaleBillLoader final {
public:
    static void SetMembercode(SaleBill& sale, const QString& code) { sale.setMembercode(code); }
    static void SetReturnOf(SaleBill& sale, int pid, std::optional<double> score) { sale.setReturnOf(pid, score); }
};
