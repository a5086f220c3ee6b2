// The front desk's number dialogs, the paged button panel and receipt printing without a printer.

#include "PosFixture.h"

#include "app/Messages.h"
#include "lib/MyFun.h"
#include "pos/NewDis.h"
#include "pos/NewJe.h"
#include "pos/NewPrice.h"
#include "pos/NewSl.h"
#include "pos/NewZk.h"
#include "pos/Preview.h"
#include "pos/PrintPos.h"
#include "widgets/NumberEdit.h"
#include "widgets/PagedButtonList.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// One row of the table-driven dialog test. It holds a factory for a fresh dialog, the text typed
// into the input, the key pressed, the mode that key should confirm with, and the one message
// expected when the input is refused.
struct DialogCase {
    const char* name;
    std::function<NumberInputDialog*()> make;
    const char* typed;
    Qt::Key key;
    // A nonzero value is the InputMode the dialog must report after the key. For example, F4 on
    // the discount dialog expects 4.
    int mode; // 0: refused
    const char* refusal;
};

class NumberDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(NumberDialogTest, ConfirmsValidNumbersWithTheirModeAndRefusesOthers) {
    const DialogCase& c = GetParam();
    // The factory returns a raw pointer. Holding it in unique_ptr deletes each shown dialog when
    // its case ends.
    std::unique_ptr<NumberInputDialog> d(c.make());
    d->show();
    // The dialog must be the active window for QTest key clicks to reach its focus and key
    // handling.
    QApplication::setActiveWindow(d.get());
    // The recorder is created before typing, so it captures only the messages caused by the key
    // press. A refused case expects exactly one text.
    Messages::Recorder messages;
    d->edtInput->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(d->edtInput, c.key);
    if (c.mode == 0) {
        EXPECT_EQ(messages.texts(), std::vector<QString>{QString::fromUtf8(c.refusal)});
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        // A refused dialog is never closed, so its result is still the initial 0 and is neither
        // Accepted nor Rejected.
        EXPECT_EQ(d->result(), 0);
    } else {
        EXPECT_TRUE(messages.texts().empty());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->InputMode, c.mode);
        // The confirmed value must equal the typed text parsed as a double. For example, "0.01"
        // must come back as 0.01.
        EXPECT_DOUBLE_EQ(d->InputValue, QString::fromUtf8(c.typed).toDouble());
    }
}

// Builds a discount dialog with a line amount of 20 and a bill total of 12.5. F1 checks the value
// against the line (20 passes, 20.01 is refused), and F2 checks it against the bill (13 is
// refused). A negative value passes.
TfrmNewDis* disDialog() {
    auto* d = new TfrmNewDis;
    d->LineAmount = 20;
    d->BillTotal = 12.5;
    return d;
}

// The last argument names each instance after its case, for example Cases/NumberDialogTest.ZkZero.
// The discount-rate cases accept values above 0 up to 1. The price and amount cases show that a
// thirteen-digit barcode typed into the field is refused by an upper bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberDialogTest,
    ::testing::Values(
        DialogCase{"ZkOne", [] { return new TfrmNewZk; }, "1", Qt::Key_F1, 1, ""},
        DialogCase{"ZkSmallAllOnTop", [] { return new TfrmNewZk; }, "0.01", Qt::Key_F4, 4, ""},
        DialogCase{"ZkZero", [] { return new TfrmNewZk; }, "0", Qt::Key_F4, 0,
                   "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        DialogCase{"ZkTypedAsPercent", [] { return new TfrmNewZk; }, "95", Qt::Key_F1, 0,
                   "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        DialogCase{"ZkAboveOne", [] { return new TfrmNewZk; }, "1.0001", Qt::Key_F2, 0,
                   "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        DialogCase{"ZkNegative", [] { return new TfrmNewZk; }, "-0.01", Qt::Key_F3, 0,
                   "折扣值必须在0-1之间（不含0），95折请输入0.95"},
        DialogCase{"SlZero", [] { return new TfrmNewSl; }, "0", Qt::Key_F2, 2, ""},
        DialogCase{"SlMultiple", [] { return new TfrmNewSl; }, "3", Qt::Key_F3, 3, ""},
        DialogCase{"SlNegative", [] { return new TfrmNewSl; }, "-1", Qt::Key_F1, 0, "数量值不能小于0"},
        DialogCase{"DisLineEqual", disDialog, "20", Qt::Key_F1, 1, ""},
        DialogCase{"DisLineAbove", disDialog, "20.01", Qt::Key_F1, 0, "优惠金额不能大于单项金额(20)"},
        DialogCase{"DisBillAbove", disDialog, "13", Qt::Key_F2, 0, "优惠金额不能大于合计金额(12.5)"},
        DialogCase{"DisNegative", disDialog, "-5", Qt::Key_F2, 2, ""},
        DialogCase{"PriceEnter", [] { return new TfrmNewPrice; }, "3.5", Qt::Key_Return, 1, ""},
        DialogCase{"PriceNegative", [] { return new TfrmNewPrice; }, "-1", Qt::Key_Return, 0,
                   "价格不能小于0"},
        DialogCase{"JeEnter", [] { return new TfrmNewJe; }, "-7", Qt::Key_Return, 1, ""},
        DialogCase{"JeBarCode", [] { return new TfrmNewJe; }, "6901234567890", Qt::Key_Return, 0,
                   "金额不能超过9999999.99"},
        DialogCase{"PriceBarCode", [] { return new TfrmNewPrice; }, "6901234567890", Qt::Key_Return, 0,
                   "价格不能超过999999.99"}),
    [](const ::testing::TestParamInfo<DialogCase>& i) { return std::string(i.param.name); });

// Enter in the input does not confirm by itself. It moves focus to the first mode button, and a
// second Enter on that button accepts with mode 1.
TEST(NumberDialog, EnterMovesOnSoASecondEnterPressesTheButton) {
    TfrmNewZk d;
    d.show();
    QApplication::setActiveWindow(&d);
    d.edtInput->setFocus();
    d.edtInput->setText("0.5");
    QTest::keyClick(d.edtInput, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    // This is an ASSERT because the next click goes to btn1 and would prove nothing if focus were
    // somewhere else.
    ASSERT_EQ(QApplication::focusWidget(), d.btn1);
    QTest::keyClick(d.btn1, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.InputMode, 1);
    EXPECT_EQ(d.windowTitle(), "请输入折扣值");
    EXPECT_EQ(d.btn5->text(), "关闭ESC");
}

TEST(NumberDialog, EscCancels) {
    TfrmNewSl d;
    d.show();
    QApplication::setActiveWindow(&d);
    // Escape rejects the dialog even when nothing has been typed.
    QTest::keyClick(d.edtInput, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// Paging -------------------------------------------------------------------------------

struct PagingCase {
    // The height in pixels passed to resize. The test list uses margin 0, spacing 3 and buttons 32
    // high.
    int height;
    int buttons;
    // The expected number of buttons per page; pages is the expected page count.
    int perPage;
    int pages;
};

class PagedButtonListTest : public ::testing::TestWithParam<PagingCase> {};

// Walks every page and collects the buttons that are visible. A button that no page shows would
// leave seen smaller than the button count.
TEST_P(PagedButtonListTest, EveryButtonIsReachable) {
    const PagingCase c = GetParam();
    QLabel label;
    QPushButton up, down;
    PagedButtonList list;
    list.setMargin(0);
    list.setSpacing(3);
    list.setButtonHeight(32);
    // The label shows which page is current out of how many. The up and down buttons are enabled
    // only when a previous or next page exists.
    list.setPager(&label, &up, &down);
    list.resize(150, c.height);
    for (int i = 0; i < c.buttons; ++i)
        list.addButton(QString::number(i));
    list.show();
    EXPECT_EQ(list.itemsPerPage(), c.perPage);
    EXPECT_EQ(list.pageCount(), c.pages);
    QSet<int> seen;
    for (int p = 1; p <= list.pageCount(); ++p) {
        list.setPage(p);
        EXPECT_EQ(label.text(), QString("第%1页/共%2页").arg(p).arg(c.pages));
        EXPECT_EQ(up.isEnabled(), p > 1);
        EXPECT_EQ(down.isEnabled(), p < c.pages);
        for (int i = 0; i < c.buttons; ++i)
            if (list.button(i)->isVisible())
                seen.insert(i);
    }
    EXPECT_EQ(seen.size(), c.buttons);
    // The pager label is hidden when there is only one page.
    EXPECT_EQ(label.isVisible(), c.pages > 1);
}

// Height 104 holds 3 buttons (3×32 + 2×3 = 102), while 4 would need 137, so 12 buttons need 4
// pages. Height 69 holds 2 (32 + 3 + 32 = 67), giving 6 pages. A height too small for any button
// still shows one per page.
INSTANTIATE_TEST_SUITE_P(Cases, PagedButtonListTest,
                         ::testing::Values(PagingCase{104, 12, 3, 4},  // 3 × 32 + 2 × 3 fits
                                           PagingCase{69, 12, 2, 6},   // two buttons and a gap
                                           PagingCase{500, 12, 14, 1}, // one page
                                           PagingCase{10, 3, 1, 3},    // too small for one button
                                           PagingCase{0, 2, 1, 2}));

// At height 40 each page holds one button, so page 4 shows button 3. After growing to 400 only one
// page exists, and the current page must be pulled back to 1 so that button 3 is still shown.
TEST(PagedButtonList, ShrinkingKeepsTheCurrentPageOnAPageThatExists) {
    PagedButtonList list;
    list.setMargin(0);
    list.resize(150, 40);
    for (int i = 0; i < 4; ++i)
        list.addButton(QString::number(i));
    list.show();
    list.setPage(4);
    list.resize(150, 400);
    // Lets the resize reach the list before its page count is read.
    QApplication::processEvents();
    EXPECT_EQ(list.pageCount(), 1);
    EXPECT_EQ(list.page(), 1);
    EXPECT_TRUE(list.button(3)->isVisible());
}

// An empty list reports zero items per page but still one page, so the pager never shows a total
// of zero pages.
TEST(PagedButtonList, AnEmptyListHasOnePage) {
    PagedButtonList list;
    list.resize(150, 300);
    list.show();
    EXPECT_EQ(list.pageCount(), 1);
    EXPECT_EQ(list.itemsPerPage(), 0);
}

} // namespace

namespace {

// This case only makes sense on a machine with no printers; anywhere else it is skipped.
TEST(ReceiptPrinting, WithoutPrintersTheSystemPrinterIsAClearError) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "printers are installed here";
    try {
        // -1 is the printer value the settings default to. With no printer installed the call must
        // throw ReceiptPrintError instead of returning.
        SystemReceiptPrinter(-1);
        ADD_FAILURE() << "no error";
    } catch (const ReceiptPrintError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "没有安装打印机");
    }
}

TEST(ReceiptPrinting, PreviewWorksWithoutAPrinterAndPrintingFromItReportsTheError) {
    // Replaces the printer factory for this scope with one that always throws, so the outcome does
    // not depend on which printers are installed.
    ScopedReceiptPrinter none(
        [](int) -> std::unique_ptr<QPrinter> { throw ReceiptPrintError("没有安装打印机"); });
    Messages::Recorder messages;
    ReceiptData data;
    data.psnDj = "admin";
    data.items.append({QStringLiteral("矿泉水"), 2, 1, 2});
    QStringList shown;
    // PreviewReceipt runs a modal dialog and returns only once it closes. The checks are therefore
    // queued to run inside its event loop, where they read the shown lines and press OK to print
    // from the preview.
    QTimer::singleShot(0, [&] {
        auto* p = qobject_cast<TfrmPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), "打印预览");
        shown = p->Lines();
        QTest::keyClick(p->btnOk, Qt::Key_Return);
    });
    PreviewReceipt(data, nullptr);
    // Without a printer, the preview lays out lines at kReceiptWidthWithoutPrinter, so its line
    // count matches BuildReceipt at that width.
    EXPECT_EQ(shown.size(), BuildReceipt(kReceiptWidthWithoutPrinter, data).size());
    // A print started from the preview reports the failure as a message instead of throwing.
    EXPECT_EQ(messages.texts(), std::vector<QString>{"打印小票失败(没有安装打印机)"});
    // After a sale (Mode "1") the error goes to the caller, which keeps the saved sale.
    WriteIniString("Print", "Mode", "1");
    EXPECT_THROW(PrintReceipt(data, nullptr), ReceiptPrintError);
    WriteIniString("Print", "Mode", "0");
    // With Mode 0, PrintReceipt must finish without throwing even though the printer factory
    // throws.
    EXPECT_NO_THROW(PrintReceipt(data, nullptr)) << "Mode 0 prints nothing";
}

} // namespace
