/*
 * Resets the database and stores parameters through the connection dmMain holds, and writes the
 * receipt text files beside the executable. InitialiseData and StoreParamValue run their
 * statements inside a Transaction that is committed only at the end, so an exception thrown before
 * that point leaves nothing committed. The receipt functions build their paths from AppDir() and
 * do not touch the database.
 */
#include "lib/DataInit.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/MyFun.h"
#include "lib/Operators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Goes through the same connection that InitialiseData's Transaction was opened on, so every
// statement run here falls inside that transaction.
void Run(const QString& jetSql) {
    dmMain->conn.execute(jetSql);
}

} // namespace

// Always clears the bills and what was derived from them, then the groups ticked in o. Each
// statement is run by itself on one connection and committed once at the end. The "counter(1,1)"
// statements restart the AutoNumber ids of kjq and memberadjust at 1.
void InitialiseData(const InitOptions& o) {
    Connection& conn = dmMain->conn;
    Transaction t(conn);

    // All bills and what is derived from them.
    for (const char* sql : {"delete from djd", "delete from djd2", "delete from djd3", "delete from djsk",
                            "delete from djsk2", "delete from djm", "delete from djm2", "delete from djm3",
                            "delete from bala", "delete from kjq", "alter table kjq alter column pid counter(1,1)",
                            "update djparams set maxno=0", "update member set qcscore=0,hjscore=0,hjje=0",
                            "delete from memberadjust",
                            "alter table memberadjust alter column pid counter(1,1)"})
        Run(QString::fromLatin1(sql));
    // The cost positions the costing wrote on the goods came from the deleted bills.
    Run(QStringLiteral("update goods set cbsl=null,cbje=null,qcsl=null,qcje=null"));

    // The goods search tables are SQLite-only, so the other dialect just deletes the goods rows.
    if (o.goods) {
        // The search index first, so that deleting the goods has nothing left to
        // take out of it row by row.
        if (conn.dialect() == Dialect::SQLite)
            conn.executeScript(QStringLiteral("delete from goods_fts_gram; delete from goods_fts_doc;"
                                              "delete from goods_fts_text;"
                                              "insert into goods_fts(goods_fts) values('delete-all');"));
        Run(QStringLiteral("delete from goods"));
        Run(QStringLiteral("delete from goodstype"));
    }
    // Clearing brandno is only needed when the goods survive; with o.goods set, the goods rows are
    // already gone.
    if (o.brand) {
        Run(QStringLiteral("delete from brand"));
        // No item may point at a brand that is gone.
        if (!o.goods)
            Run(QStringLiteral("update goods set brandno=null where brandno is not null"));
    }
    if (o.seller) {
        Run(QStringLiteral("delete from seller"));
        Run(QStringLiteral("delete from sellertype"));
    }
    if (o.member) {
        // memberadjust was already emptied with the bills; deleting it again before member keeps
        // this group complete on its own.
        Run(QStringLiteral("delete from memberadjust"));
        Run(QStringLiteral("delete from member"));
        Run(QStringLiteral("delete from membertype"));
    }
    if (o.oper) {
        Run(QStringLiteral("delete from rolelist"));
        Run(QStringLiteral("delete from rolelist2"));
        // A row is deleted only when both its name and its number differ from the built-in ones. A
        // row matching either one is kept.
        Query q(conn);
        q.setSql(QStringLiteral("delete from operator where opername<>:name and operno<>:operno"));
        q.bind(QStringLiteral("name"), kBuiltInOperName);
        q.bind(QStringLiteral("operno"), kBuiltInOperNo);
        q.exec();
    }
    // Nothing above is visible to other connections until this commit succeeds.
    t.commit();
}

// Works as an upsert: the update runs first, and an insert follows only when the update touched no
// row. The inner block commits and ends the transaction before the read-back, so the check sees
// the stored row.
bool StoreParamValue(const QString& pcode, const QString& value) {
    Connection& conn = dmMain->conn;
    {
        Transaction t(conn);
        Query q(conn);
        q.setSql(QStringLiteral("update params set pvalue=:pvalue where pcode=:pcode"));
        q.bind(QStringLiteral("pvalue"), value);
        q.bind(QStringLiteral("pcode"), pcode);
        q.exec();
        if (q.numRowsAffected() == 0) {
            q.setSql(QStringLiteral("insert into params(pcode, pvalue) values(:pcode, :pvalue)"));
            q.bind(QStringLiteral("pcode"), pcode);
            q.bind(QStringLiteral("pvalue"), value);
            q.exec();
        }
        t.commit();
    }
    // Reading back means a value the column or driver altered, or a second row with the same
    // pcode, gives false instead of passing unnoticed.
    Query r(conn);
    r.setSql(QStringLiteral("select pvalue from params where pcode=:pcode"));
    r.bind(QStringLiteral("pcode"), pcode);
    r.open();
    return r.recordCount() == 1 && VariantToStr(r.field(0)) == value;
}

// Carriage returns are stripped and one final line break is added, so the file uses bare "\n" line
// ends. An empty text gives an empty file. QSaveFile replaces the old file only at commit, so a
// failed write leaves it as it was.
void WriteReceiptFile(const QString& fileName, const QString& text) {
    QSaveFile f(QDir(AppDir()).filePath(fileName));
    QString body = text;
    body.remove(u'\r');
    if (!body.isEmpty() && !body.endsWith(u'\n'))
        body += u'\n';
    // Any failing step, whether open, write or commit, ends in the same FileError that names the
    // native path and Qt's error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(body.toUtf8()) < 0 || !f.commit())
        throw FileError(QStringLiteral("无法写入文件 %1（%2）")
                            .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}

// Resolves the name against AppDir() exactly as WriteReceiptFile does, so both refer to the same
// file.
bool ReceiptFileExists(const QString& fileName) {
    return QFileInfo::exists(QDir(AppDir()).filePath(fileName));
}
