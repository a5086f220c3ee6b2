#include "maintenance/Params.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "lib/DataInit.h"
#include "lib/MyFun.h"
#include "maintenance/MaintenanceUi.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kPrint = QStringLiteral("Print");
const QString kHeaderFile = QStringLiteral("票头.txt");
const QString kFooterFile = QStringLiteral("票尾.txt");

QString Ini(const QString& key, const QString& def) {
    return ReadIniString(kPrint, key, def);
}

// An index setting; a value that is no number reads as the default.
int IniIndex(const QString& key, const QString& def) {
    try {
        return TrimStrToInt(Ini(key, def));
    } catch (const std::exception&) {
        return TrimStrToInt(def);
    }
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList MemoLines(const QPlainTextEdit* memo) {
    QStringList lines = memo->toPlainText().split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TfrmParams::PrinterList& TfrmParams::Printers() {
    static PrinterList list = [] { return QPrinterInfo::availablePrinterNames(); };
    return list;
}

TfrmParams::ScopedPrinterList::ScopedPrinterList(PrinterList list) : m_previous(Printers()) {
    Printers() = std::move(list);
}

TfrmParams::ScopedPrinterList::~ScopedPrinterList() {
    Printers() = std::move(m_previous);
}

TfrmParams::TfrmParams(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("参数设置"));

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // 基本参数
    auto* basic = new QWidget;
    basic->setObjectName(QStringLiteral("tabBasic"));
    edtDw = new QLineEdit(basic);
    edtDw->setObjectName(QStringLiteral("edtDw"));
    edtDw->setMaxLength(100);
    auto* basicForm = new QFormLayout(basic);
    basicForm->setContentsMargins(20, 20, 20, 20);
    basicForm->setVerticalSpacing(12);
    basicForm->addRow(QStringLiteral("使用单位名称"), edtDw);
    basicForm->addRow(MakeNote(basic, QStringLiteral("使用单位名称显示在主窗口的状态栏中。")));
    pages->addTab(basic, QStringLiteral("基本参数"));

    // 小票打印
    auto* print = new QWidget;
    print->setObjectName(QStringLiteral("tabPrint"));
    cboPrinter = new QComboBox(print);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    cboPrinter->setMinimumWidth(260);
    edtSize = new NumberEdit(print);
    edtSize->setObjectName(QStringLiteral("edtSize"));
    edtSize->setIntegerOnly(true);
    edtSize->setMaximumWidth(80);
    edtSize->setText(QStringLiteral("10"));
    btnTest = new QPushButton(QStringLiteral("打印测试"), print);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setAutoDefault(false);

    rgPrtMode = new QGroupBox(QStringLiteral("打印模式"), print);
    rgPrtMode->setObjectName(QStringLiteral("rgPrtMode"));
    rbNoPrint = new QRadioButton(QStringLiteral("销售后不打印小票"), rgPrtMode);
    rbNoPrint->setObjectName(QStringLiteral("rbNoPrint"));
    rbDriver = new QRadioButton(QStringLiteral("以驱动方式打印小票(USB接口适用)"), rgPrtMode);
    rbDriver->setObjectName(QStringLiteral("rbDriver"));
    auto* modeGroup = new QButtonGroup(rgPrtMode);
    rbEscPos = new QRadioButton(QStringLiteral("以ESC/POS指令打印小票(热敏打印机)"), rgPrtMode);
    rbEscPos->setObjectName(QStringLiteral("rbEscPos"));
    modeGroup->addButton(rbNoPrint, 0);
    modeGroup->addButton(rbDriver, 1);
    modeGroup->addButton(rbEscPos, 2);
    chkAsk = new QCheckBox(QStringLiteral("打印小票前询问"), rgPrtMode);
    chkAsk->setObjectName(QStringLiteral("chkAsk"));
    chkPreview = new QCheckBox(QStringLiteral("打印小票前预览"), rgPrtMode);
    chkPreview->setObjectName(QStringLiteral("chkPreview"));
    chkQian = new QCheckBox(QStringLiteral("打印时弹出钱箱"), rgPrtMode);
    chkQian->setObjectName(QStringLiteral("chkQian"));
    auto* modeLayout = new QGridLayout(rgPrtMode);
    modeLayout->setVerticalSpacing(8);
    modeLayout->addWidget(rbNoPrint, 0, 0, 1, 3);
    modeLayout->addWidget(rbDriver, 1, 0, 1, 3);
    modeLayout->addWidget(rbEscPos, 2, 0, 1, 3);
    modeLayout->addWidget(chkAsk, 3, 0);
    modeLayout->addWidget(chkPreview, 3, 1);
    modeLayout->addWidget(chkQian, 3, 2);

    auto* tempBox = new QGroupBox(QStringLiteral("打印模板"), print);
    tempBox->setObjectName(QStringLiteral("gbTemp"));
    cboTemp = new QComboBox(tempBox);
    cboTemp->setObjectName(QStringLiteral("cboTemp"));
    cboTemp->addItems({QStringLiteral("样式1[商品信息单行]"), QStringLiteral("样式2[商品信息双行]")});
    auto* tempLayout = new QHBoxLayout(tempBox);
    auto* lblTemp = new QLabel(QStringLiteral("模板"), tempBox);
    lblTemp->setBuddy(cboTemp);
    tempLayout->addWidget(lblTemp);
    tempLayout->addWidget(cboTemp, 1);

    auto memo = [print](const char* name) {
        auto* m = new QPlainTextEdit(print);
        m->setObjectName(QString::fromLatin1(name));
        m->setTabChangesFocus(true);
        m->setMinimumHeight(72);
        return m;
    };
    edtMm = memo("edtMm");
    edtMm2 = memo("edtMm2");
    edtMm->setPlainText(kDefaultReceiptHeader.join(u'\n'));
    edtMm2->setPlainText(kDefaultReceiptFooter.join(u'\n'));

    auto* top = new QGridLayout;
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(10);
    auto* lblPrinter = new QLabel(QStringLiteral("打印机"), print);
    lblPrinter->setBuddy(cboPrinter);
    auto* lblSize = new QLabel(QStringLiteral("字号"), print);
    lblSize->setBuddy(edtSize);
    top->addWidget(lblPrinter, 0, 0);
    top->addWidget(cboPrinter, 0, 1);
    top->addWidget(lblSize, 0, 2);
    top->addWidget(edtSize, 0, 3);
    top->addWidget(btnTest, 0, 4);
    top->setColumnStretch(1, 1);

    auto* memos = new QGridLayout;
    memos->setHorizontalSpacing(12);
    auto* lblMm = new QLabel(QStringLiteral("票头"), print);
    lblMm->setBuddy(edtMm);
    auto* lblMm2 = new QLabel(QStringLiteral("票尾"), print);
    lblMm2->setBuddy(edtMm2);
    memos->addWidget(lblMm, 0, 0);
    memos->addWidget(lblMm2, 0, 1);
    memos->addWidget(edtMm, 1, 0);
    memos->addWidget(edtMm2, 1, 1);

    auto* printLayout = new QVBoxLayout(print);
    printLayout->setContentsMargins(16, 16, 16, 12);
    printLayout->setSpacing(10);
    printLayout->addLayout(top);
    printLayout->addWidget(rgPrtMode);
    printLayout->addWidget(tempBox);
    printLayout->addLayout(memos, 1);
    pages->addTab(print, QStringLiteral("小票打印"));

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnSave, btnClose})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(pages, 1);
    layout->addLayout(MakeButtonRow({btnSave, btnClose}));
    resize(620, 560);

    connect(btnSave, &QPushButton::clicked, this, &TfrmParams::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, &TfrmParams::btnTestClick);
    // Enter moves on through the boxes (a new line in the memos); on a button it
    // presses it. Ctrl+S saves; Ctrl+Tab / Ctrl+PgDn change the tab.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        if (target->window() != this)
            return false;
        if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_S) {
            btnSave->click();
            return true;
        }
        if (!IsPlainEnter(e) || qobject_cast<QPlainTextEdit*>(target))
            return false;
        if (auto* b = qobject_cast<QPushButton*>(target))
            b->click();
        else
            FocusNextControl(target);
        return true;
    });

    load();
    pages->setCurrentIndex(0);
    edtDw->setFocus();
}

void TfrmParams::load() {
    edtDw->setText(GetParamValue(QStringLiteral("DW")));
    // A mode this window offers is shown as it is stored, so saving keeps it.
    const int mode = IniIndex(QStringLiteral("Mode"), QStringLiteral("0"));
    (mode == 0 ? rbNoPrint : mode == 2 ? rbEscPos : rbDriver)->setChecked(true);
    edtSize->setText(Ini(QStringLiteral("Size"), QStringLiteral("10")));
    chkAsk->setChecked(Ini(QStringLiteral("Ask"), QStringLiteral("0")) == QLatin1String("1"));
    chkPreview->setChecked(Ini(QStringLiteral("Preview"), QStringLiteral("0")) == QLatin1String("1"));
    chkQian->setChecked(Ini(QStringLiteral("Qian"), QStringLiteral("0")) == QLatin1String("1"));
    cboTemp->setCurrentIndex(std::clamp(IniIndex(QStringLiteral("Temp"), QStringLiteral("0")), 0, 1));

    // The printer: by the name remembered; a printer that is gone is not
    // replaced by whichever now has its place in the list.
    cboPrinter->addItems(Printers()());
    const QString name = Ini(QStringLiteral("PrinterName"), QString());
    if (!name.isEmpty()) {
        cboPrinter->setCurrentIndex(cboPrinter->findText(name, Qt::MatchExactly));
        if (cboPrinter->currentIndex() < 0) {
            m_missingPrinter = name;
            cboPrinter->setPlaceholderText(QStringLiteral("原打印机“%1”已不存在，请重新选择").arg(name));
        }
    } else {
        const int index = IniIndex(QStringLiteral("Printer"), QStringLiteral("0"));
        cboPrinter->setCurrentIndex(index < cboPrinter->count() ? index : -1);
    }
    if (cboPrinter->count() == 0)
        cboPrinter->setPlaceholderText(QStringLiteral("（没有安装打印机）"));

    if (ReceiptFileExists(kHeaderFile))
        edtMm->setPlainText(ReadReceiptFile(kHeaderFile).join(u'\n'));
    if (ReceiptFileExists(kFooterFile))
        edtMm2->setPlainText(ReadReceiptFile(kFooterFile).join(u'\n'));
}

int TfrmParams::modeIndex() const {
    return rbEscPos->isChecked() ? 2 : rbDriver->isChecked() ? 1 : 0;
}

void TfrmParams::btnSaveClick() {
    if (edtSize->text().trimmed().isEmpty()) {
        Messages::information(QStringLiteral("字号不能为空"), QString());
        pages->setCurrentIndex(1);
        edtSize->setFocus();
        return;
    }
    const int size = int(edtSize->number());
    if (edtSize->isNull() || size < kMinFontSize || size > kMaxFontSize) {
        Messages::information(QStringLiteral("字号应在 %1 到 %2 之间").arg(kMinFontSize).arg(kMaxFontSize), QString());
        pages->setCurrentIndex(1);
        edtSize->setFocus();
        edtSize->selectAll();
        return;
    }
    try {
        if (!StoreParamValue(QStringLiteral("DW"), edtDw->text())) {
            Messages::error(QStringLiteral("保存失败(使用单位名称没有存入数据库)"), QStringLiteral("错误"));
            return;
        }
        WriteIniString(kPrint, QStringLiteral("Mode"), QString::number(modeIndex()));
        WriteIniString(kPrint, QStringLiteral("Size"), QString::number(size));
        WriteIniString(kPrint, QStringLiteral("Ask"), Flag(chkAsk->isChecked()));
        WriteIniString(kPrint, QStringLiteral("Preview"), Flag(chkPreview->isChecked()));
        WriteIniString(kPrint, QStringLiteral("Qian"), Flag(chkQian->isChecked()));
        WriteIniString(kPrint, QStringLiteral("Temp"), QString::number(cboTemp->currentIndex()));
        const int printer = cboPrinter->currentIndex();
        if (printer >= 0 || m_missingPrinter.isEmpty()) {
            WriteIniString(kPrint, QStringLiteral("Printer"), QString::number(printer));
            WriteIniString(kPrint, QStringLiteral("PrinterName"), printer >= 0 ? cboPrinter->currentText() : QString());
        }
        WriteReceiptFile(kHeaderFile, edtMm->toPlainText());
        WriteReceiptFile(kFooterFile, edtMm2->toPlainText());
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')', QStringLiteral("错误"));
        return;
    }
    Messages::information(kParamsSavedText);
    accept();
}

void TfrmParams::btnTestClick() {
    int size = 10;
    try {
        size = TrimStrToInt(Ini(QStringLiteral("Size"), QStringLiteral("10")));
    } catch (const std::exception&) {
    }
    if (size < kMinFontSize || size > kMaxFontSize)
        size = 10;
    if (cboPrinter->currentIndex() < 0 && !m_missingPrinter.isEmpty()) {
        Messages::information(QStringLiteral("请先选择打印机"));
        pages->setCurrentIndex(1);
        cboPrinter->setFocus();
        return;
    }
    try {
        std::unique_ptr<QPrinter> printer = MakeReceiptPrinter(cboPrinter->currentIndex());
        const int width = ReceiptWidth(*printer, size);
        QStringList lines;
        auto centred = [&lines, width](const QStringList& text) {
            for (const QString& l : text)
                lines << (l.isEmpty() ? QString() : PadText(l, u' ', width, 2));
        };
        centred(MemoLines(edtMm));
        centred({kTestPrintLine});
        centred(MemoLines(edtMm2));
        PrintReceiptLines(*printer, lines, size);
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("打印失败(") + QString::fromUtf8(e.what()) + u')', QStringLiteral("错误"));
    }
}

REGISTER_FORM_CLASS(TfrmParams);
