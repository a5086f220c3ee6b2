#pragma once

// A small shop for the report tests, on the fresh test database:
//
//   categories 01 饮料 > 0101 碳酸饮料 > 010101 可乐类; 02 零食
//   goods  A (010101, brand B1), B (0101, brand B1), C (02, brand B2), D (01)
//   front-desk bills (203):
//     LS001 2024-03-05 09:00:00  张三  member M1  A×2 @25, B×1 @30 = 80;
//                                paid CASH 50 + BANK 30 (a two-payment bill)
//     LS002 2024-03-05 23:59:30  李四  C×4 @20 = 80; CASH 100 and CASH −20 "找零"
//                                (a cash sale with change, at the day's last minute)
//     LS003 2024-03-06 10:00:00  张三  A×−1 @25 = −25 "退货"; CASH −25 (a return)
//     LS004 2024-03-07 00:00:00  张三  D×1 @10 = 10; CASH 10 (outside 03-05..03-06)
//   purchase bills (101):
//     CG001 2024-03-05  S1  A×10 @5 = 50
//     CG002 2024-03-06  S2  A×4 @5 = 20, B×3 @3 = 9
//     CG003 2024-03-06  S2  the reversal of CG002: A×−4 −20, B×−3 −9
//     CG004 2024-03-06  S1  voided (in djm2/djd2 only): A×100

#include "support/PgServer.h"
#include "support/TestDb.h"

#include <QFile>

class ReportFixture : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        AddShop();
    }

    // Closes the test's database and leaves it empty for "tallo-admin init":
    // the file removed, or on the server a database without our tables.
    void EmptyDatabase() {
        dmMain = nullptr;
        dm.reset();
        if (CurrentTestEngine() == TestEngine::PostgreSQL)
            PgServer::instance()->recreateEmpty(dbPath());
        else
            QFile::remove(dbPath());
    }

    void AddShop() {
        exec("insert into goodstype(typeno,typename) values('01','饮料'),('0101','碳酸饮料'),('010101','可乐类'),"
             "('02','零食')");
        exec("insert into brand(brandno,brandname) values('B1','可口可乐'),('B2','乐事')");
        exec("insert into goods(spno,spname,spmodal,spdw,typeno,brandno) values"
             "('A','可乐','500ml','瓶','010101','B1'),('B','雪碧','330ml','罐','0101','B1'),"
             "('C','薯片','70g','袋','02','B2'),('D','矿泉水','550ml','瓶','01','')");
        exec("insert into seller(sellerno,sellername) values('S1','一号批发'),('S2','二号批发')");
        exec("insert into member(membercode,membername,typeno,state) values('M1','王五','','正常')");
        Sale(1, "LS001", "2024-03-05 09:00:00", "张三", "M1", 80, 80, 0,
             {{"A", 2, 25, 50, "销售"}, {"B", 1, 30, 30, "销售"}},
             {{"CASH", "现金", 50, ""}, {"BANK", "银行卡", 30, ""}});
        Sale(2, "LS002", "2024-03-05 23:59:30", "李四", "", 80, 100, 20, {{"C", 4, 20, 80, "销售"}},
             {{"CASH", "现金", 100, ""}, {"CASH", "现金", -20, "找零"}});
        Sale(3, "LS003", "2024-03-06 10:00:00", "张三", "", -25, -25, 0, {{"A", -1, 25, -25, "退货"}},
             {{"CASH", "现金", -25, ""}});
        Sale(4, "LS004", "2024-03-07 00:00:00", "张三", "", 10, 10, 0, {{"D", 1, 10, 10, "销售"}},
             {{"CASH", "现金", 10, ""}});
        Purchase("djm", "djd", 11, "CG001", "2024-03-05 00:00:00", "S1", {{"A", 10, 5, 50}});
        Purchase("djm", "djd", 12, "CG002", "2024-03-06 00:00:00", "S2", {{"A", 4, 5, 20}, {"B", 3, 3, 9}});
        Purchase("djm", "djd", 13, "CG003", "2024-03-06 00:00:00", "S2", {{"A", -4, 5, -20}, {"B", -3, 3, -9}});
        exec("update djm set hcpid=13 where pid=12");
        exec("update djm set hcfrom=12 where pid=13");
        Purchase("djm2", "djd2", 14, "CG004", "2024-03-06 00:00:00", "S1", {{"A", 100, 5, 500}});
    }

    struct Line {
        const char* spno;
        double sl, price, je;
        const char* opertype = "";
    };
    struct Pay {
        const char* skno;
        const char* skname;
        double skje;
        const char* mm;
    };

    void Sale(int pid, const char* djno, const char* when, const char* psn, const char* member, double hjje,
              double skje, double zlje, std::initializer_list<Line> lines, std::initializer_list<Pay> pays) {
        exec("insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje,skje,zlje) "
             "values(:pid,'203',:djno,:d,:psn,:m,:hjje,:skje,:zlje)",
             {{"pid", pid}, {"djno", djno}, {"d", when}, {"psn", psn}, {"m", member}, {"hjje", hjje},
              {"skje", skje}, {"zlje", zlje}});
        int xh = 0;
        for (const Line& l : lines)
            exec("insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
                 "values(:pid,:xh,:spno,:sl,:p,1,:p,:je,:t)",
                 {{"pid", pid}, {"xh", ++xh}, {"spno", l.spno}, {"sl", l.sl}, {"p", l.price}, {"je", l.je},
                  {"t", l.opertype}});
        xh = 0;
        for (const Pay& p : pays)
            exec("insert into djsk(pid,xh,skno,skname,skje,skcode,mm) values(:pid,:xh,:no,:name,:je,'',:mm)",
                 {{"pid", pid}, {"xh", ++xh}, {"no", p.skno}, {"name", p.skname}, {"je", p.skje}, {"mm", p.mm}});
    }

    void Purchase(const char* m, const char* d, int pid, const char* djno, const char* when, const char* seller,
                  std::initializer_list<Line> lines) {
        exec(QStringLiteral("insert into %1(pid,djtype,djno,djdate,psn_dj,sellerno,hjje) "
                            "values(:pid,'101',:djno,:d,'admin',:s,0)")
                 .arg(m),
             {{"pid", pid}, {"djno", djno}, {"d", when}, {"s", seller}});
        int xh = 0;
        for (const Line& l : lines)
            exec(QStringLiteral("insert into %1(pid,xh,spno,sl,price,je,inprice,zkd) "
                                "values(:pid,:xh,:spno,:sl,:p,:je,:p,0)")
                     .arg(d),
                 {{"pid", pid}, {"xh", ++xh}, {"spno", l.spno}, {"sl", l.sl}, {"p", l.price}, {"je", l.je}});
    }
};
