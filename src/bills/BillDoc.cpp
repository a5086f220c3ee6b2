/*
 * Holds one bill being shown or edited. M is the master record set (a row of djm, or djm2 for
 * voided bills) and D the line set (rows of djd or djd2, joined with goods and stock). EditState
 * moves from Browse to New or Change and back. Handlers installed on D in the constructor keep
 * line amounts, item fields, line numbers, the bill total and the dirty flag current as lines
 * change. Save checks the lines, the master and, for some kinds, stock, all outside any
 * transaction; then, in a retried transaction, it takes the final id, replaces the stored bill and
 * reposts stock. Results and refusals go out through onMessage.
 */
#include "bills/BillDoc.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

const QString kError = QStringLiteral("错误");
const QString kTip = QStringLiteral("提示");

// The lines with the item fields shown beside them and the stock on hand.
QString LinesSql(bool voided) {
    // Fields starting with '_' are display-only and are dropped by StoredColumns, so they never
    // reach an insert. _kc is the item's stock read from bala.
    return QStringLiteral("select d.*, g.spname as _spname, g.spmodal as _spmodal, g.spdw as _spdw, ") +
           StockQtySql(QStringLiteral("b")) + QStringLiteral(" as _kc from ") +
           (voided ? QStringLiteral("djd2") : QStringLiteral("djd")) +
           QStringLiteral(" d left join goods g on g.spno=d.spno left join bala b on b.spno=d.spno"
                          " where d.pid=:pid order by d.xh");
}

// Stored columns of a record set: every field whose name does not begin with "_".
QStringList StoredColumns(const RecordSet& rs) {
    // Keeps the record set's field order, which also becomes the column order of the generated
    // insert.
    QStringList cols;
    for (const QString& f : rs.fieldNames())
        if (!f.startsWith(u'_'))
            cols << f;
    return cols;
}

// Parameter names match column names; for example, cols pid,xh give "insert into djd(pid,xh)
// values(:pid,:xh)".
QString InsertSql(const QString& table, const QStringList& cols) {
    QStringList params;
    for (const QString& c : cols)
        params << u':' + c;
    return QStringLiteral("insert into ") + table + u'(' + cols.join(u',') + QStringLiteral(") values(") +
           params.join(u',') + u')';
}

} // namespace

BillKind PurchaseBillKind() { return {QStringLiteral("101"), true, false}; }
BillKind StockTakeBillKind() { return {QStringLiteral("302"), false, true}; }

BillDoc::BillDoc(BillKind kind) : m_kind(std::move(kind)) {
    // D gets its fields here, before any query has loaded it.
    D.setFields({{QStringLiteral("pid"), FieldType::Integer},
                 {QStringLiteral("xh"), FieldType::Integer},
                 {QStringLiteral("spno"), FieldType::Text},
                 {QStringLiteral("sl"), FieldType::Float},
                 {QStringLiteral("price"), FieldType::Float},
                 {QStringLiteral("je"), FieldType::Float},
                 {QStringLiteral("_spname"), FieldType::Text},
                 {QStringLiteral("_spmodal"), FieldType::Text},
                 {QStringLiteral("_spdw"), FieldType::Text},
                 {QStringLiteral("_kc"), FieldType::Float}});
    // A new line takes the bill's pid and the next line number, with quantity 1 and price 0.
    // NextLineNo itself advances only when the line posts.
    D.onNewRecord = [this](RecordSet& rs) {
        rs.setField(QStringLiteral("pid"), Pid());
        rs.setField(QStringLiteral("xh"), NextLineNo);
        rs.setField(QStringLiteral("sl"), 1.0);
        rs.setField(QStringLiteral("price"), 0.0);
    };
    D.onFieldChange = [this](RecordSet& rs, const QString& field) {
        // Loading also sets fields; m_loading keeps those writes from refilling item data,
        // recomputing amounts or marking the bill dirty.
        if (m_loading)
            return;
        if (field.compare(QStringLiteral("spno"), Qt::CaseInsensitive) == 0) {
            // Choosing an item fills its price and display fields from goods.
            fillItemFields(rs.fieldText(QStringLiteral("spno")));
        } else if (field.compare(QStringLiteral("sl"), Qt::CaseInsensitive) == 0 ||
                   field.compare(QStringLiteral("price"), Qt::CaseInsensitive) == 0) {
            // The amount is price times quantity, rounded to 2 places; for example, quantity 3 at
            // price 2.5 gives je 7.5.
            rs.setField(QStringLiteral("je"), RoundFixed(rs.fieldFloat(QStringLiteral("price")) *
                                                             rs.fieldFloat(QStringLiteral("sl")),
                                                         2));
        }
        // Changes to display-only '_' fields do not mark the bill as changed.
        if (!field.startsWith(u'_'))
            m_dirty = true;
    };
    D.beforePost = [this](RecordSet& rs) { return beforeLinePost(rs); };
    D.afterPost = [this](RecordSet&) { afterLineChange(); };
    D.afterDelete = [this](RecordSet& rs) {
        afterLineChange();
        NextLineNo = rs.isEmpty() ? 1 : int(rs.value(rs.recordCount() - 1, rs.fieldIndex(QStringLiteral("xh"))).toInt()) + 1;
        if (!rs.isEmpty())
            rs.last();
    };
}

void BillDoc::report(const QString& text, const QString& caption, BillMessage::Icon icon) const {
    // With no onMessage handler set, messages are dropped.
    if (onMessage)
        onMessage({text, caption, icon});
}

void BillDoc::setState(int state) {
    EditState = state;
    if (onStateChange)
        onStateChange();
}

int BillDoc::Pid() const {
    // 0 when there is no master row or no current record.
    return M.isEmpty() || M.recNo() < 0 ? 0 : M.field(QStringLiteral("pid")).toInt();
}

// Showing bills ------------------------------------------------------------------------------

void BillDoc::LoadBill(int pid, bool voided) {
    // Set for the whole load so the field writes below stay silent.
    m_loading = true;
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select * from ") + (voided ? QStringLiteral("djm2") : QStringLiteral("djm")) +
             QStringLiteral(" where pid=:pid"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    M.load(q);
    // pid 0 means a new bill: an empty result gets one appended master row with a provisional id
    // and number, which Save replaces with final ones.
    if (pid == 0) {
        M.append();
        M.setField(QStringLiteral("pid"), NewBillId());
        M.setField(QStringLiteral("djtype"), m_kind.billType);
        M.setField(QStringLiteral("djno"), NewBillNo(m_kind.billType));
        M.setField(QStringLiteral("djdate"), DateToDb(QDate::currentDate()));
        M.setField(QStringLiteral("psn_dj"), CurOperName);
    }
    // Counts as voided only when the row was found in djm2. When no bill is found, lines load for
    // pid 0, so D comes back empty.
    m_voided = voided && !M.isEmpty();
    loadLines(M.isEmpty() ? 0 : pid, m_voided);
    m_loading = false;
    // Cleared last, because the loads above set fields that would otherwise count as edits.
    m_dirty = false;
}

void BillDoc::loadLines(int pid, bool voided) {
    Query q(dmMain->conn);
    q.setSql(LinesSql(voided));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    D.load(q);
    NextLineNo = D.isEmpty() ? 1 : int(D.value(D.recordCount() - 1, D.fieldIndex(QStringLiteral("xh"))).toInt()) + 1;
    if (!D.isEmpty())
        D.last();
}

void BillDoc::LoadLatestBill() {
    Query q(dmMain->conn);
    // The highest pid of this bill type is taken as the latest bill.
    q.setSql(QStringLiteral("select top 1 pid from djm where djtype=:djtype order by pid desc"));
    q.bind(QStringLiteral("djtype"), m_kind.billType);
    q.open();
    const int pid = q.isEmpty() ? 0 : q.field(0).toInt();
    if (pid == 0) {
        // No bill of the type: an empty window.
        m_loading = true;
        Query e(dmMain->conn);
        // A query that matches no rows gives M the djm columns with no record, so Pid() returns 0.
        e.setSql(QStringLiteral("select * from djm where 1=0"));
        e.open();
        M.load(e);
        loadLines(0, false);
        m_voided = false;
        m_loading = false;
        m_dirty = false;
        return;
    }
    LoadBill(pid);
}

// Commands ----------------------------------------------------------------------------------

void BillDoc::Append() {
    // Builds the new bill first, then switches state, so onStateChange observers see the new
    // record.
    LoadBill(0);
    setState(StateNew);
}

BillMessage BillDoc::closedRefusal(const QString& action) const {
    // An empty message means the action is allowed. Voided bills are refused first; otherwise
    // ReversalRefusal gives the reason, if any, with the action in its text.
    if (m_voided)
        return {QStringLiteral("已作废的单据不能") + action, kError, BillMessage::Icon::Error};
    const QString why = ReversalRefusal(Pid(), action);
    if (!why.isEmpty())
        return {why, kError, BillMessage::Icon::Error};
    return {};
}

BillMessage BillDoc::makerRefusal(const QString& text, bool adminMayChange) const {
    const QString maker = M.fieldText(QStringLiteral("psn_dj"));
    // The maker is compared with CurOperName exactly. With adminMayChange, an operator named
    // admin, in any letter case, may also change another maker's bill.
    if (maker == CurOperName)
        return {};
    if (adminMayChange && CurOperName.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0)
        return {};
    return {text, kError, BillMessage::Icon::Error};
}

bool BillDoc::Modify() {
    if (!HasBill())
        return false;
    // Already in New or Change: there is nothing to check.
    if (EditState != StateBrowse)
        return true;
    // Refused at once rather than at the save, so nothing typed is lost.
    for (const BillMessage& m :
         {closedRefusal(QStringLiteral("修改")), makerRefusal(QStringLiteral("不能修改别人的单据"), true)}) {
        if (!m.text.isEmpty()) {
            report(m.text, m.caption, m.icon);
            return false;
        }
    }
    setState(StateChange);
    return true;
}

void BillDoc::Cancel() {
    // A line still being edited is dropped before the reload below.
    if (D.isEditing())
        D.cancel();
    // A new bill is discarded by showing the latest saved one; a changed bill is read again from
    // the database.
    if (EditState == StateNew)
        LoadLatestBill();
    else if (EditState == StateChange)
        LoadBill(Pid());
    setState(StateBrowse);
}

bool BillDoc::IsModified() const {
    // Only a bill in New or Change can be modified. Then either the m_dirty flag or D's own
    // modified state counts.
    return EditState != StateBrowse && (m_dirty || D.isModified());
}

// Master fields -------------------------------------------------------------------------------

void BillDoc::SetDate(const QDate& date) {
    if (EditState == StateBrowse || !HasBill())
        return;
    // An invalid date clears djdate (stored as null), and MasterRefusal then refuses the save.
    const QString v = date.isValid() ? DateToDb(date) : QString();
    if (M.fieldText(QStringLiteral("djdate")) != v) {
        M.setField(QStringLiteral("djdate"), v.isEmpty() ? QVariant() : QVariant(v));
        m_dirty = true;
    }
}

void BillDoc::SetSeller(const QString& sellerno) {
    if (EditState == StateBrowse || !HasBill())
        return;
    if (M.fieldText(QStringLiteral("sellerno")) != sellerno) {
        // An empty seller code is stored as null rather than as empty text.
        M.setField(QStringLiteral("sellerno"), sellerno.isEmpty() ? QVariant() : QVariant(sellerno));
        m_dirty = true;
    }
}

void BillDoc::SetMemo(const QString& memo) {
    if (EditState == StateBrowse || !HasBill())
        return;
    if (M.fieldText(QStringLiteral("mm")) != memo) {
        M.setField(QStringLiteral("mm"), memo);
        m_dirty = true;
    }
}

QString BillDoc::SellerName() const {
    if (!HasBill() || !M.hasField(QStringLiteral("sellerno")))
        return {};
    const QString code = M.fieldText(QStringLiteral("sellerno"));
    if (code.isEmpty())
        return {};
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select sellername from seller where sellerno=:sellerno"));
    q.bind(QStringLiteral("sellerno"), code);
    q.open();
    return q.isEmpty() ? QString() : VariantToStr(q.field(0));
}

// Lines -----------------------------------------------------------------------------------------

void BillDoc::fillItemFields(const QString& spno) {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select g.inprice, g.spname, g.spmodal, g.spdw, ") + StockQtySql(QStringLiteral("b")) +
             QStringLiteral(" from goods g left join bala b on b.spno=g.spno where g.spno=:spno"));
    q.bind(QStringLiteral("spno"), spno);
    q.open();
    // For an unknown item the display fields are cleared and stock is shown as 0, but the typed
    // spno and the price stay. LineRefusal refuses the line later.
    if (q.isEmpty()) {
        D.setField(QStringLiteral("_spname"), QVariant());
        D.setField(QStringLiteral("_spmodal"), QVariant());
        D.setField(QStringLiteral("_spdw"), QVariant());
        D.setField(QStringLiteral("_kc"), 0.0);
        return;
    }
    // The price defaults to the goods inprice, and _kc shows the item's current stock.
    D.setField(QStringLiteral("price"), VariantToFloat(q.field(0)));
    D.setField(QStringLiteral("_spname"), q.field(1));
    D.setField(QStringLiteral("_spmodal"), q.field(2));
    D.setField(QStringLiteral("_spdw"), q.field(3));
    D.setField(QStringLiteral("_kc"), VariantToFloat(q.field(4)));
}

BillMessage BillDoc::LineRefusal() const {
    const QString spno = D.fieldText(QStringLiteral("spno"));
    if (spno.isEmpty())
        return {QStringLiteral("请选择商品"), kError, BillMessage::Icon::Error};
    if (!RecordExists(QStringLiteral("goods"), QStringLiteral("spno"), spno))
        return {QStringLiteral("商品不存在"), kTip, BillMessage::Icon::Error};
    const double sl = D.fieldFloat(QStringLiteral("sl"));
    // Quantity may be negative and is limited only in absolute value; price must lie between 0 and
    // its limit. NaN and infinity are refused for both.
    if (!std::isfinite(sl) || std::fabs(sl) > kMaxBillQuantity)
        return {QStringLiteral("数量超出范围（绝对值不能超过%1）").arg(FormatFixed(kMaxBillQuantity, 0)), kTip,
                BillMessage::Icon::Error};
    const double price = D.fieldFloat(QStringLiteral("price"));
    if (!std::isfinite(price) || price < 0 || price > kMaxBillPrice)
        return {QStringLiteral("单价超出范围（0至%1）").arg(FormatFixed(kMaxBillPrice, 0)), kTip,
                BillMessage::Icon::Error};
    return {};
}

bool BillDoc::beforeLinePost(RecordSet& rs) {
    const BillMessage m = LineRefusal();
    if (!m.text.isEmpty()) {
        report(m.text, m.caption, m.icon);
        return false;
    }
    // NextLineNo advances only when an inserted line actually posts, so a refused line uses up no
    // number.
    if (rs.state() == RecordSet::State::Insert)
        ++NextLineNo;
    return true;
}

void BillDoc::afterLineChange() {
    m_dirty = true;
    // A line change while browsing first tries to enter Change. If Modify refuses, the total is
    // left unchanged.
    if (EditState == StateBrowse && !Modify())
        return;
    if (HasBill())
        M.setField(QStringLiteral("hjje"), Total());
}

double BillDoc::Total() const {
    return RoundFixed(D.sum(QStringLiteral("je")), 2);
}

void BillDoc::AppendLine() {
    if (EditState == StateBrowse || !HasBill())
        return;
    D.append();
}

void BillDoc::SetLineItem(const QString& spno) {
    if (EditState == StateBrowse || !HasBill() || D.recNo() < 0)
        return;
    D.setField(QStringLiteral("spno"), spno);
}

bool BillDoc::AddItemLine(const QString& spno) {
    if (EditState == StateBrowse || !HasBill())
        return false;
    // A line being edited must post first; if it is refused, nothing is added.
    if (D.isEditing() && !D.post())
        return false;
    D.append();
    D.setField(QStringLiteral("spno"), spno);
    // A refused line is cancelled, so no half-filled line stays in D.
    if (!D.post()) {
        D.cancel();
        return false;
    }
    return true;
}

bool BillDoc::DeleteLine() {
    if (EditState == StateBrowse || D.isEmpty() || D.recNo() < 0)
        return false;
    // A new line that was never posted is just cancelled. A stored line goes through remove, which
    // fires afterDelete.
    if (D.state() == RecordSet::State::Insert) {
        D.cancel();
        return true;
    }
    return D.remove();
}

// Saving ------------------------------------------------------------------------------------------

BillMessage BillDoc::MasterRefusal() const {
    // Checked in order: date, then seller for kinds that need one, then who made the bill. The
    // first failure is returned.
    if (M.fieldText(QStringLiteral("djdate")).isEmpty())
        return {QStringLiteral("请填写单据日期"), kError, BillMessage::Icon::Error};
    if (m_kind.needsSeller && M.fieldText(QStringLiteral("sellerno")).isEmpty())
        return {QStringLiteral("请选择厂商"), kError, BillMessage::Icon::Error};
    return makerRefusal(QStringLiteral("不能修改别人的单据"), true);
}

int BillDoc::StockCheckMode() {
    try {
        // Parameter KC: 1 warns about shortages, 2 also refuses the save. A value that cannot be
        // converted counts as 0.
        return TrimStrToInt(GetParamValue(QStringLiteral("KC")));
    } catch (const ConvertError&) {
        return 0; // anything but 1 and 2 means no check
    }
}

QList<StockShortage> BillDoc::StockShortages() const {
    // The bill's quantity per item as it will be stored, against what is stored now.
    QStringList order;
    // The net change per item. "order" keeps the order in which items were first seen, so the
    // warnings follow the bill.
    QHash<QString, double> change;
    const int spnoCol = D.fieldIndex(QStringLiteral("spno"));
    const int slCol = D.fieldIndex(QStringLiteral("sl"));
    for (int r = 0; r < D.recordCount(); ++r) {
        const QString spno = D.value(r, spnoCol).toString();
        if (spno.isEmpty())
            continue;
        if (!change.contains(spno))
            order << spno;
        change[spno] += VariantToFloat(D.value(r, slCol));
    }
    // When changing a bill, the stored quantities are subtracted, because current stock already
    // includes them. For example, with stock 2 and a stored line of 5 edited to -4: delta = -4 - 5
    // = -9, and 2 - 9 = -7 is short.
    if (EditState == StateChange) {
        Query q(dmMain->conn);
        q.setSql(QStringLiteral("select spno, sum(sl) from djd where pid=:pid group by spno order by min(xh)"));
        q.bind(QStringLiteral("pid"), Pid());
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString spno = VariantToStr(q.field(0));
            if (spno.isEmpty())
                continue;
            if (!change.contains(spno))
                order << spno;
            change[spno] -= VariantToFloat(q.field(1));
        }
    }
    QList<StockShortage> out;
    for (const QString& spno : order) {
        const double stock = GetStockQty(spno);
        const double delta = change.value(spno);
        // A small tolerance, so floating-point noise around zero is not reported as a shortage.
        if (stock + delta < -1e-9)
            out.append({spno, stock, delta});
    }
    return out;
}

void BillDoc::writeBill(int oldPid) {
    // A new bill inserts every stored master column. A changed bill updates only date, seller,
    // memo and total, deletes the lines stored under oldPid, then inserts all current lines under
    // pid.
    const int pid = Pid();
    Query q(dmMain->conn);
    if (EditState == StateNew) {
        const QStringList cols = StoredColumns(M);
        q.setSql(InsertSql(QStringLiteral("djm"), cols));
        for (const QString& c : cols)
            q.bind(c, M.field(c));
        q.exec();
    } else {
        q.setSql(QStringLiteral("update djm set djdate=:djdate, sellerno=:sellerno, mm=:mm, hjje=:hjje where pid=:pid"));
        q.bind(QStringLiteral("djdate"), M.field(QStringLiteral("djdate")));
        q.bind(QStringLiteral("sellerno"), M.field(QStringLiteral("sellerno")));
        q.bind(QStringLiteral("mm"), M.field(QStringLiteral("mm")));
        q.bind(QStringLiteral("hjje"), M.field(QStringLiteral("hjje")));
        q.bind(QStringLiteral("pid"), pid);
        q.exec();
        // When no row is updated the bill is gone; the throw abandons the surrounding transaction.
        if (q.numRowsAffected() != 1)
            throw SqlError(QStringLiteral("单据不存在"));
        q.setSql(QStringLiteral("delete from djd where pid=:pid"));
        q.bind(QStringLiteral("pid"), oldPid);
        q.exec();
    }

    // The lines in one batch, each with its unit cost for the costing (inprice,
    // no discount), numbered as entered.
    const QStringList cols = StoredColumns(D);
    q.setSql(InsertSql(QStringLiteral("djd"), cols));
    const int priceCol = D.fieldIndex(QStringLiteral("price"));
    for (int r = 0; r < D.recordCount(); ++r) {
        for (const QString& c : cols) {
            const int k = D.fieldIndex(c);
            // pid comes from the master, so the lines follow a pid that Save has just reassigned.
            // The inprice and zkd branches apply only when D has those columns.
            if (c.compare(QStringLiteral("pid"), Qt::CaseInsensitive) == 0)
                q.bind(c, pid);
            else if (c.compare(QStringLiteral("inprice"), Qt::CaseInsensitive) == 0)
                q.bind(c, D.value(r, priceCol));
            else if (c.compare(QStringLiteral("zkd"), Qt::CaseInsensitive) == 0)
                q.bind(c, 0.0);
            else
                q.bind(c, D.value(r, k));
        }
        q.exec();
    }

    // The number just taken is turned back into its counter using the type's prefix, and stored as
    // maxno. Types without a djparams row skip this step.
    if (EditState == StateNew) {
        Query p(dmMain->conn);
        p.setSql(QStringLiteral("select prefix from djparams where djtype=:djtype"));
        p.bind(QStringLiteral("djtype"), m_kind.billType);
        p.open();
        if (!p.isEmpty()) {
            const int n = BillNoToNumber(M.fieldText(QStringLiteral("djno")), VariantToStr(p.field(0)));
            q.setSql(QStringLiteral("update djparams set maxno=:maxno where djtype=:djtype"));
            q.bind(QStringLiteral("maxno"), n);
            q.bind(QStringLiteral("djtype"), m_kind.billType);
            q.exec();
        }
    }
}

bool BillDoc::Save() {
    if (EditState == StateBrowse || !HasBill())
        return false;
    if (D.isEditing() && !D.post())
        return false; // the line's own refusal has been reported
    if (D.isEmpty()) {
        report(QStringLiteral("请输入分录"), kTip, BillMessage::Icon::Error);
        return false;
    }
    // The total is refreshed before the checks, so the stored hjje matches the lines.
    M.setField(QStringLiteral("hjje"), Total());
    if (const BillMessage m = MasterRefusal(); !m.text.isEmpty()) {
        report(m.text, m.caption, m.icon);
        return false;
    }
    if (m_kind.checksStock) {
        // Checked before the transaction: its warnings wait for the user, and
        // a write lock must not.
        const int mode = StockCheckMode();
        if (mode == 1 || mode == 2) {
            for (const StockShortage& s : StockShortages()) {
                report(QStringLiteral("商品") + s.spno + QStringLiteral("库存不足"), kTip, BillMessage::Icon::Error);
                // Mode 2 stops at the first shortage after reporting it; mode 1 reports every
                // shortage and saves anyway.
                if (mode == 2)
                    return false;
            }
        }
    }

    // Kept so a failed save of a new bill can put its provisional id and number back.
    const int oldPid = Pid();
    const QVariant oldNo = M.field(QStringLiteral("djno"));
    try {
        // Run again from the start when the server gave the transaction up for
        // another till's (nothing of it was written).
        RetryOnConflict(dmMain->conn, [&] {
            // Each attempt opens a new transaction; everything up to commit is one unit.
            Transaction t(dmMain->conn);
            if (EditState == StateNew) {
                // The id and number shown so far were provisional: take them now,
                // under the write lock.
                const int pid = NewBillId();
                M.setField(QStringLiteral("pid"), pid);
                M.setField(QStringLiteral("djno"), NewBillNo(m_kind.billType));
            } else {
                // Checked again inside the transaction, because the bill may have been reversed
                // since Modify allowed the edit.
                if (const QString why = ReversalRefusal(oldPid, QStringLiteral("修改")); !why.isEmpty())
                    throw SqlError(why);
                // The old bill's stock posting goes through PostBillStock mode 1 before its lines
                // are replaced; the saved bill goes through mode 2 afterwards.
                PostBillStock(oldPid, 1);
            }
            writeBill(oldPid);
            PostBillStock(Pid(), 2);
            t.commit();
        });
    } catch (const std::exception& e) {
        // Only new bills had their id and number replaced inside the transaction, so only they are
        // restored.
        if (EditState == StateNew) {
            M.setField(QStringLiteral("pid"), oldPid);
            M.setField(QStringLiteral("djno"), oldNo);
        }
        report(QStringLiteral("单据保存失败(") + ErrorText(e) + u')', kTip, BillMessage::Icon::Error);
        return false;
    }
    const int pid = Pid();
    // Read back from the database so M and D show what was stored; observers are told once, after
    // the reload.
    EditState = StateBrowse;
    LoadBill(pid);
    setState(StateBrowse);
    return true;
}

// Void and reversal ------------------------------------------------------------------------------

BillMessage BillDoc::VoidRefusal() const {
    // Checked in order: unsaved, made by someone else (no admin exception here), then voided or
    // reversal rules.
    if (!HasBill() || EditState != StateBrowse)
        return {QStringLiteral("请先保存单据"), kTip, BillMessage::Icon::Information};
    if (const BillMessage m = makerRefusal(QStringLiteral("不能作废别人做的单子"), false); !m.text.isEmpty())
        return m;
    return closedRefusal(QStringLiteral("作废"));
}

BillMessage BillDoc::ReverseRefusal() const {
    if (!HasBill() || EditState != StateBrowse)
        return {QStringLiteral("请先保存单据"), kTip, BillMessage::Icon::Information};
    if (const BillMessage m = makerRefusal(QStringLiteral("不能红冲别人做的单子"), false); !m.text.isEmpty())
        return m;
    return closedRefusal(QStringLiteral("红冲"));
}

bool BillDoc::Void() {
    // A refusal returns false with no message; the reason is available from VoidRefusal.
    if (!VoidRefusal().text.isEmpty())
        return false;
    if (!VoidBill(Pid())) {
        report(QStringLiteral("作废失败"), kTip, BillMessage::Icon::Error);
        return false;
    }
    // After voiding, the window shows the latest bill of this type that is still in djm.
    LoadLatestBill();
    setState(StateBrowse);
    report(QStringLiteral("作废成功"), kTip, BillMessage::Icon::Information);
    return true;
}

bool BillDoc::Reverse() {
    // As with Void, a refusal returns false without a message; ReverseRefusal gives the reason.
    if (!ReverseRefusal().text.isEmpty())
        return false;
    // The new id and number are taken inside the reversal's transaction.
    if (!ReverseBill(Pid(), 0, QString(), m_kind.billType)) {
        report(QStringLiteral("红冲失败"), kTip, BillMessage::Icon::Error);
        return false;
    }
    // The window moves to the latest bill of this type, which is normally the reversal just
    // written.
    LoadLatestBill();
    setState(StateBrowse);
    report(QStringLiteral("红冲成功"), kTip, BillMessage::Icon::Information);
    return true;
}
