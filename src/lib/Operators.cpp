/*
 * Operator records and their rights are read and written here on dmMain's connection, with every
 * typed value bound as a parameter. The free functions list, add, delete, clear and re-password
 * operators, and return a refusal text that the caller shows, or empty text on success.
 * OperatorRights holds two lists, menus and funcs, built by LoadLists. LoadOperator then marks
 * what one operator holds, the editor changes the checked flags, and Save writes only the
 * differences and reads them back. Each RightEntry keeps loaded (the database state) beside
 * checked (the edited state), and IsChanged and Save compare the two.
 */
#include "lib/Operators.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/Password.h"

#include <QHash>

namespace {

// Column and parameter names used by several statements below; the bind names match the :operno,
// :menuid and :funcid placeholders.
const QString kOperno = QStringLiteral("operno");
const QString kMenuid = QStringLiteral("menuid");
const QString kFuncid = QStringLiteral("funcid");

// Runs one statement with named binds through a fresh Query on dmMain's connection. Inside
// DeleteOperator these statements run on the same connection as its open Transaction.
void Exec(const QString& sql, std::initializer_list<std::pair<QString, QVariant>> binds) {
    Query q(dmMain->conn);
    q.setSql(sql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
}

} // namespace

QVector<OperatorRow> LoadOperators(bool withBuiltIn) {
    Query q(dmMain->conn);
    QString sql = QStringLiteral("select operno, opername from operator");
    // The placeholder exists only when the built-in code is left out, so the bind below is guarded
    // by the same test.
    if (!withBuiltIn)
        sql += QStringLiteral(" where operno<>:builtin");
    q.setSql(sql + QStringLiteral(" order by operno"));
    if (!withBuiltIn)
        q.bind(QStringLiteral("builtin"), kBuiltInOperNo);
    q.open();
    QVector<OperatorRow> out;
    for (q.first(); !q.eof(); q.next())
        out.append({q.fieldText(kOperno), q.fieldText(QStringLiteral("opername"))});
    return out;
}

QString OperatorDeleteRefusal(const QString& operno, const QString& opername) {
    // Either match refuses, whether it is a renamed operator that keeps code 001 or another code
    // named admin. The built-in test comes first, so OperatorInUse is never asked about it.
    if (opername == kBuiltInOperName || operno == kBuiltInOperNo)
        return QStringLiteral("此操作员不能被删除！");
    if (OperatorInUse(opername))
        return QStringLiteral("正在使用，不允许删除！");
    return {};
}

void DeleteOperator(const QString& operno) {
    // Both rights tables are cleared before the operator row, in one transaction, and commit runs
    // only after all three deletes.
    Transaction t(dmMain->conn);
    Exec(QStringLiteral("delete from rolelist where operno=:operno"), {{kOperno, operno}});
    Exec(QStringLiteral("delete from rolelist2 where operno=:operno"), {{kOperno, operno}});
    Exec(QStringLiteral("delete from operator where operno=:operno"), {{kOperno, operno}});
    t.commit();
}

void ClearOperatorPassword(const QString& operno) {
    // Empty text is what HashPassword stores for an empty password, and VerifyPassword matches it
    // only with an empty typed password.
    Exec(QStringLiteral("update operator set pwd='' where operno=:operno"), {{kOperno, operno}});
}

QString AddOperator(const QString& operno, const QString& opername, const QString& pwd, const QString& pwd1) {
    // Code and name are trimmed before both the checks and the insert. The password is not
    // trimmed, so spaces in it count.
    const QString code = operno.trimmed();
    const QString name = opername.trimmed();
    if (code.isEmpty())
        return QStringLiteral("请输入操作员编码");
    if (name.isEmpty())
        return kNoNameRefusal;
    if (pwd != pwd1)
        return kPasswordsDifferRefusal;
    const QString hash = HashPassword(pwd); // before the write lock: it takes a moment
    Transaction t(dmMain->conn);
    Query q(dmMain->conn);
    // One row is enough to refuse: an existing operator with the same code or with the same name,
    // for example a new code 005 that reuses the name of operator 002.
    q.setSql(QStringLiteral("select operno from operator where (operno=:operno or opername=:opername)"));
    q.bind(kOperno, code);
    q.bind(QStringLiteral("opername"), name);
    q.open();
    // This refusal returns before commit(), so nothing has been inserted.
    if (!q.isEmpty())
        return QStringLiteral("编码或名称已存在！");
    q.close();
    Exec(QStringLiteral("insert into operator (operno, opername, pwd) values (:operno, :opername, :pwd)"),
         {{kOperno, code}, {QStringLiteral("opername"), name}, {QStringLiteral("pwd"), hash}});
    t.commit();
    return {};
}

QString ChangeOwnPassword(const QString& operno, const QString& oldPwd, const QString& newPwd,
                          const QString& newPwd1) {
    // The new passwords are compared before the lookup, so a mismatch needs no database read.
    if (newPwd != newPwd1)
        return kPasswordsDifferRefusal;
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select pwd from operator where operno=:operno"));
    q.bind(kOperno, operno);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("操作员不存在！");
    // The stored value may be a hash, empty text or old clear text, and VerifyPassword handles all
    // three.
    if (!VerifyPassword(oldPwd, q.field(QStringLiteral("pwd"))))
        return QStringLiteral("输入的旧密码不正确");
    q.close();
    // The new password is hashed, so an empty new password stores empty text and clears the
    // password.
    Exec(QStringLiteral("update operator set pwd=:pwd where operno=:operno"),
         {{QStringLiteral("pwd"), HashPassword(newPwd)}, {kOperno, operno}});
    return {};
}

// OperatorRights ------------------------------------------------------------------------------

void OperatorRights::LoadLists() {
    // Rebuilding the lists also drops the current operator, so a caller must call LoadOperator
    // again before Save writes anything.
    menus.clear();
    funcs.clear();
    m_operno.clear();

    // Maps module id to name for the prefix of each entry's text. A module id that is not found
    // gives an empty prefix, so the text starts with "->".
    QHash<int, QString> modules;
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select moduleid, modulename from modules"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        modules.insert(q.field(QStringLiteral("moduleid")).toInt(), q.fieldText(QStringLiteral("modulename")));

    // Only menus with flag 0 are listed, ordered by module and then by menu id.
    q.setSql(QStringLiteral("select menuid, moduleid, menuname from menus where flag=0 order by moduleid,menuid"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        RightEntry e;
        e.menuid = q.field(kMenuid).toInt();
        e.name = q.fieldText(QStringLiteral("menuname")).trimmed();
        e.text = modules.value(q.field(QStringLiteral("moduleid")).toInt()) + QStringLiteral("->") + e.name;
        menus.append(e);
    }

    // A function is listed while its own flag is 0, even when its window's
    // menu item is hidden.
    q.setSql(QStringLiteral("select a.menuid as menuid, a.funcid as funcid, a.funcname as funcname, "
                            "b.menuname as menuname, b.moduleid as moduleid "
                            "from menus2 a, menus b where a.menuid=b.menuid and a.flag=0 "
                            "order by a.menuid,a.funcid"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        RightEntry e;
        e.menuid = q.field(kMenuid).toInt();
        e.funcid = q.field(kFuncid).toInt();
        e.name = q.fieldText(QStringLiteral("funcname")).trimmed();
        e.text = modules.value(q.field(QStringLiteral("moduleid")).toInt()) + QStringLiteral("->") +
                 q.fieldText(QStringLiteral("menuname")).trimmed() + QStringLiteral("->") + e.name;
        funcs.append(e);
    }
}

void OperatorRights::LoadOperator(const QString& operno) {
    // The loaded and checked flags are both reset and then set from this operator's rows.
    m_operno = operno;
    readStates(true);
}

// Resets every loaded flag, and every checked flag too when tick is set, then sets them from the
// operator's rolelist and rolelist2 rows. A row whose ids match no entry is skipped, and the
// search stops at the first match. With no operator, every entry ends up unloaded. With tick false
// the user's ticks survive, so the next Save writes the difference from what the database now
// holds.
void OperatorRights::readStates(bool tick) {
    for (RightEntry& e : menus) {
        e.loaded = false;
        if (tick)
            e.checked = false;
    }
    for (RightEntry& e : funcs) {
        e.loaded = false;
        if (tick)
            e.checked = false;
    }
    if (m_operno.isEmpty())
        return;

    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select menuid from rolelist where operno=:operno order by menuid"));
    q.bind(kOperno, m_operno);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int menuid = q.field(kMenuid).toInt();
        for (RightEntry& e : menus)
            if (e.menuid == menuid) {
                e.loaded = true;
                if (tick)
                    e.checked = true;
                break;
            }
    }
    q.setSql(
        QStringLiteral("select menuid, funcid from rolelist2 where operno=:operno order by menuid,funcid"));
    q.bind(kOperno, m_operno);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int menuid = q.field(kMenuid).toInt();
        const int funcid = q.field(kFuncid).toInt();
        for (RightEntry& e : funcs)
            if (e.menuid == menuid && e.funcid == funcid) {
                e.loaded = true;
                if (tick)
                    e.checked = true;
                break;
            }
    }
}

void OperatorRights::CheckAll(bool checked) {
    for (RightEntry& e : menus)
        e.checked = checked;
    for (RightEntry& e : funcs)
        e.checked = checked;
}

// Any single entry whose tick differs from its loaded state counts as a change.
bool OperatorRights::IsChanged() const {
    for (const RightEntry& e : menus)
        if (e.checked != e.loaded)
            return true;
    for (const RightEntry& e : funcs)
        if (e.checked != e.loaded)
            return true;
    return false;
}

// Each changed entry becomes one statement: checked but not loaded inserts, and loaded but not
// checked deletes. For example, three new ticks and one removed tick give written 4. Because the
// two prepared queries alternate, every bind is set again for each entry.
int OperatorRights::Save() {
    if (m_operno.isEmpty())
        return 0;
    int written = 0;
    try {
        Transaction t(dmMain->conn);
        Query del(dmMain->conn);
        Query ins(dmMain->conn);
        del.setSql(QStringLiteral("delete from rolelist where operno=:operno and menuid=:menuid"));
        ins.setSql(QStringLiteral("insert into rolelist (operno, menuid) values (:operno, :menuid)"));
        for (const RightEntry& e : menus) {
            if (e.checked == e.loaded)
                continue;
            Query& q = e.checked ? ins : del;
            q.bind(kOperno, m_operno);
            q.bind(kMenuid, e.menuid);
            q.exec();
            ++written;
        }
        // The same two Query objects are reused for the function table, now with three-key
        // statements.
        del.setSql(
            QStringLiteral("delete from rolelist2 where operno=:operno and menuid=:menuid and funcid=:funcid"));
        ins.setSql(QStringLiteral(
            "insert into rolelist2 (operno, menuid, funcid) values (:operno, :menuid, :funcid)"));
        for (const RightEntry& e : funcs) {
            if (e.checked == e.loaded)
                continue;
            Query& q = e.checked ? ins : del;
            q.bind(kOperno, m_operno);
            q.bind(kMenuid, e.menuid);
            q.bind(kFuncid, e.funcid);
            q.exec();
            ++written;
        }
        t.commit();
    } catch (...) {
        // After an error the loaded flags are read again from the database without touching the
        // ticks, and the exception is passed on to the caller.
        readStates(false);
        throw;
    }
    // On success the ticks are reset to what was written, so IsChanged stays false until the next
    // edit.
    readStates(true);
    return written;
}
