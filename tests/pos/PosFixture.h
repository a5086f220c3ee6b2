/*
 * Sets up the database rows that front-desk tests need, using the TestDb helpers exec and scalar.
 * Goods, member types and members are inserted with fixed filler columns, and picked rebuilds a
 * member from those rows the same way the member picker returns one. newSale returns a SaleBill
 * that has already had NewBill called on it. setLine writes exact values into one line through
 * EditLine, so a test can start from a line that looks as if it was adjusted earlier.
 */
#pragma once

// A fresh database with the few goods, member types and members a front-desk
// case needs.

#include "pos/SaleBill.h"
#include "support/TestDb.h"

#include <QString>
#include <ostream>

// Readable failure output for texts (found by argument-dependent lookup).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Turns UTF-8 literals, such as the unit and the name prefixes below, into QString.
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class PosTest : public TestDb {
protected:
    // The barcode is "69" followed by the item number, so item A1 gets barcode 69A1. Model and
    // unit are always the same fixed values. vipprice, xsprice and score default to 0, which
    // leaves only the retail price for most cases.
    void addGoods(const QString& spno, const QString& spname, double lsprice, double vipprice = 0,
                  double xsprice = 0, double score = 0) {
        exec(QStringLiteral("insert into goods(spno, spname, spmodal, spdw, barcode, lsprice, vipprice, xsprice, score) "
                            "values(:spno, :spname, 'M', :spdw, :barcode, :lsprice, :vipprice, :xsprice, :score)"),
             {{"spno", spno},
              {"spname", spname},
              {"spdw", U("个")},
              {"barcode", QStringLiteral("69") + spno},
              {"lsprice", lsprice},
              {"vipprice", vipprice},
              {"xsprice", xsprice},
              {"score", score}});
    }

    // The type name is a fixed prefix followed by typeno (T1 gives 类型T1, which SaleBillTest
    // checks). zktype picks the pricing rule, zkd is the discount factor, and jftype with jfrate
    // set the points rule.
    void addMemberType(const QString& typeno, const QString& zktype, double zkd, const QString& jftype,
                       double jfrate) {
        exec(QStringLiteral("insert into membertype(typeno, typename, zktype, zkd, jftype, jfrate) "
                            "values(:typeno, :typename, :zktype, :zkd, :jftype, :jfrate)"),
             {{"typeno", typeno},
              {"typename", U("类型") + typeno},
              {"zktype", zktype},
              {"zkd", zkd},
              {"jftype", jftype},
              {"jfrate", jfrate}});
    }

    void addMember(const QString& code, const QString& typeno, double qcscore = 0) {
        // Every member starts in the normal state with opening score qcscore. Blocked or expired
        // members are made by updating the row afterwards.
        exec(QStringLiteral("insert into member(membercode, membername, typeno, qcscore, state) "
                            "values(:code, :name, :typeno, :qcscore, :state)"),
             {{"code", code}, {"name", U("会员") + code}, {"typeno", typeno}, {"qcscore", qcscore}, {"state", U("正常")}});
    }

    // The member as the member picker returns it.
    SaleMember picked(const QString& code) {
        SaleMember m;
        m.code = code;
        m.name = scalar(QStringLiteral("select membername from member where membercode=:c"), {{"c", code}}).toString();
        m.typeNo = scalar(QStringLiteral("select typeno from member where membercode=:c"), {{"c", code}}).toString();
        m.typeName = scalar(QStringLiteral("select typename from membertype where typeno=:t"), {{"t", m.typeNo}}).toString();
        // The score is the opening score plus hjscore, with each null counted as 0. A new member
        // with qcscore 5 and no hjscore therefore reports 5.
        m.score = scalar(QStringLiteral("select iif(isnull(qcscore),0,qcscore)+iif(isnull(hjscore),0,hjscore) "
                                        "from member where membercode=:c"),
                         {{"c", code}})
                      .toDouble();
        return m;
    }

    SaleBill newSale() {
        SaleBill s;
        // NewBill fills in the bill type, number, date and operator before any item is added.
        s.NewBill();
        return s;
    }

    // A line of the sale set to exact values (as earlier adjustments left it).
    void setLine(SaleBill& s, int i, double sl, double price1, double zkd, double price,
                 const QString& opertype = kLineSale) {
        // The values are written exactly as given and no member pricing rule is applied, so a line
        // can hold price 7 against a list price of 20.
        s.EditLine(i, [&](SaleLine& l) {
            l.sl = sl;
            l.price1 = price1;
            l.zkd = zkd;
            l.price = price;
            l.opertype = opertype;
        });
    }
};
