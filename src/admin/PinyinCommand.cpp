// "tallo-admin pinyin": the empty help codes of a whole shop filled from the names.

#include "admin/AdminCommands.h"

#include "lib/Pinyin.h"

int AdminPinyin(TdmMain& dm, QTextStream& out, QTextStream& err) {
    (void)dm;
    (void)err;
    const HelpCodeFill fill = FillEmptyHelpCodes();
    out << QStringLiteral("已补全拼音简码：商品 %1 个，厂商 %2 个 / help codes filled: %1 goods, %2 suppliers")
               .arg(fill.goods)
               .arg(fill.sellers)
        << Qt::endl;
    return 0;
}
