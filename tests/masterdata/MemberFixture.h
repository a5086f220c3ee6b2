/*
 * Shared fixture for the member window tests. SetUp fills a fresh test database, open builds and
 * shows the member window, and TearDown destroys the window before the database goes. Info and Ask
 * build expected message records with the information caption or the question caption, so tests
 * can compare whole recorded message lists.
 */
#pragma once

// A small member book for the member window tests: two types, four members
// (one blocked, points and birthdays empty or given), and front-desk sales
// of the first member.

#include "app/Messages.h"
#include "masterdata/Member.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QStringList>
#include <memory>
#include <ostream>

namespace Messages {
// Readable failure output.
inline std::ostream& operator<<(std::ostream& os, const Shown& s) {
    // Lets gtest print a recorded message as caption and text when a comparison of Shown values
    // fails.
    return os << "[" << s.caption.toStdString() << "] " << s.text.toStdString();
}
} // namespace Messages

inline Messages::Shown Info(const char* text) {
    return {Messages::Kind::Information, "提示", QString::fromUtf8(text)};
}
inline Messages::Shown Ask(const char* text) {
    return {Messages::Kind::Question, "询问", QString::fromUtf8(text)};
}

class MemberFixture : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into membertype(typeno,typename,zktype,zkd,jftype,jfrate) values"
             "('01','普通卡','LS',1,'JE',10),('02','金卡','ZK',0.9,'JE',5)");
        exec("insert into "
             "member(membercode,membername,typeno,sex,phone,birthday,createdate,qcscore,hjscore,hjje,"
             "state) values"
             "('8800001','张三','01','男','13800001111',null,'2023-05-01 10:00:00',100,null,1234.5,'正常'),"
             "('8800002','李四','02','女','0571-86001380','1985-03-12 00:00:00','2023-06-01 "
             "10:00:00',null,20,0,"
             "'正常'),"
             "('1380003','王五','01','','0571-1',null,null,null,null,null,'正常'),"
             "('8800004','赵六','02','男','13912345678',null,null,10,5,0,'禁用')");
        exec("insert into goods(spno,spname,spmodal,spdw) "
             "values('G1','可乐','500ml','瓶'),('G2','雪碧','330ml','罐')");
        // One front-desk sale is dated today at 09:15, so a range covering the current month
        // includes it.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        // Bills of type 203 are the front-desk sales. Bill 3 has type 101 and also names 8800001,
        // so a view listing only sales must skip it.
        exec("insert into djm(pid,djtype,djno,djdate,membercode) values"
             "(1,'203','LS01','2024-03-05 18:30:00','8800001'),(2,'203','LS02',:today,'8800001'),"
             "(3,'101','CG01','2024-03-10 00:00:00','8800001')",
             {{"today", today + " 09:15:00"}});
        // Bills 1 and 2 give 8800001 lines with quantities 2, 1 and 4 and amounts 6, 2.5 and 10;
        // the 100-unit line belongs to bill 3.
        exec("insert into djd(pid,xh,spno,sl,price,je,opertype) values(1,1,'G1',2,3,6,'销售'),"
             "(1,2,'G2',1,2.5,2.5,'销售'),(2,1,'G2',4,2.5,10,'销售'),(3,1,'G1',100,1.5,150,'')");
    }
    void open() {
        w = std::make_unique<TfrmMember>();
        w->resize(1100, 650);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    QStringList listed() const {
        QStringList out;
        const int c = w->qryM.fieldIndex("membercode");
        // Card numbers are collected in list order, so tests compare the order as well as the
        // members.
        for (int r = 0; r < w->qryM.recordCount(); ++r)
            out << w->qryM.value(r, c).toString();
        return out;
    }
    void selectMember(const char* code) {
        // A failed lookup is reported as a fatal failure that carries the card number.
        ASSERT_TRUE(w->qryM.locate("membercode", QString::fromUtf8(code))) << code;
    }

    // The window goes before the database it reads.
    void TearDown() override {
        w.reset();
        TestDb::TearDown();
    }

    // Null until open is called, so helpers that read w must come after open.
    std::unique_ptr<TfrmMember> w;
};
