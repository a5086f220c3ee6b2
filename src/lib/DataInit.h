#pragma once

// Data initialisation and the parameters window's rules, without widgets.

#include <QString>
#include <QStringList>

// What the initialisation deletes besides the bills (always deleted).
struct InitOptions {
    bool goods = false;  // "商品目录": items and item categories
    bool brand = false;  // "品牌信息": brands
    bool seller = false; // "厂商档案": suppliers and supplier categories
    bool member = false; // "会员信息": members, member types, point adjustments
    bool oper = false;   // "操作员信息": rights, and operators other than the built-in one
};

// Empties the database for a fresh start, in one transaction of dmMain's
// connection (all or nothing; throws SqlError after rolling back):
//  - always: bills (stored, voided, held) with their lines and payments, stock
//    balances, costing periods and the cost positions the costing wrote on the
//    goods, the numbering (every type starts again at 1) and the AutoNumber ids
//    of costing periods and point adjustments, members' points and spending;
//  - then each group ticked.
// Brands deleted while goods are kept leave no item pointing at a deleted brand:
// the goods' brand is cleared. The built-in operator (code 001, name "admin")
// always remains.
void InitialiseData(const InitOptions& options);

inline const QString kInitQuestionText = QStringLiteral("数据删除后将不可恢复，继续吗？");

// Stores a parameter of table params, inserting its row when there is none.
// True when the database holds exactly this value afterwards (read back).
bool StoreParamValue(const QString& pcode, const QString& value);

// The receipt files' contents when there are none yet.
inline const QStringList kDefaultReceiptHeader = {QStringLiteral("xx单位"), QStringLiteral("欢迎光临")};
inline const QStringList kDefaultReceiptFooter = {QStringLiteral("***谢谢惠顾***")};

// Replaces a receipt text file ("票头.txt", "票尾.txt") beside the executable with
// text (UTF-8, one line per line), whole or not at all. Throws FileError.
void WriteReceiptFile(const QString& fileName, const QString& text);
// True when the file lies beside the executable.
bool ReceiptFileExists(const QString& fileName);
