/*
 * Builds the parameters dialog with three tabs: basic settings (the company name, stored as
 * database parameter "DW"), receipt printing (settings in the "Print" section of the settings file
 * plus header and footer text files) and the barcode-scale layout. load() fills every box during
 * construction, after all signals are connected. btnSaveClick checks the font size, the ESC/POS
 * target and the scale layout in that order, each refusal switching to its tab and focusing the
 * box at fault, then writes everything and accepts. btnTestClick prints the header, a test line
 * and the footer, either as ESC/POS with the unsaved box values or through a driver printer with
 * the saved font size. The installed-printer list comes through a replaceable static swapped by
 * ScopedPrinterList.
 */
#include "maintenance/Params.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "lib/DataInit.h"
#include "lib/MyFun.h"
#include "maintenance/MaintenanceUi.h"
#include "pos/EscPos.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "pos/ScaleCode.h"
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

// The settings-file section that every receipt-printing key below is read from and written to.
const QString kPrint = QStringLiteral("Print");
const QString kHeaderFile = QStringLiteral("票头.txt");
const QString kFooterFile = QStringLiteral("票尾.txt");

QString Ini(const QString& key, const QString& def) {
    return ReadIniString(kPrint, key, def);
}

// An index setting; a value that is no number reads as the default.
int IniIndex(const QString& key, const QString& def) {
    // A stored value that TrimStrToInt cannot parse falls back to the default, so the default must
    // itself be a number; for example a stored "abc" with default "0" gives 0.
    try {
        return TrimStrToInt(Ini(key, def));
    } catch (const std::exception&) {
        return TrimStrToInt(def);
    }
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A thermal printer's paper: characters a line.
constexpr int kEsc58 = 32;
constexpr int kEsc80 = 48;

// Trailing empty lines are dropped so a memo that ends in a newline prints no blank tail; empty
// lines in between are kept, for example "A\n\nB\n\n" gives A, empty, B.
QStringList MemoLines(const QPlainTextEdit* memo) {
    QStringList lines = memo->toPlainText().split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Built on first call with the installed printers; a reference is returned so ScopedPrinterList
// can assign over it.
TfrmParams::PrinterList& TfrmParams::Printers() {
    static PrinterList list = [] { return QPrinterInfo::availablePrinterNames(); };
    return list;
}

// The list in place at construction is kept and put back by the destructor, so nested scopes
// unwind in reverse order.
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
    // This is only a starting value; load() overwrites it from the settings.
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
    // The ids 0, 1 and 2 are the same numbers load() and modeIndex() use for the stored Mode.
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

    gbEscPos = new QGroupBox(QStringLiteral("ESC/POS热敏打印机"), print);
    gbEscPos->setObjectName(QStringLiteral("gbEscPos"));
    edtEscDevice = new QLineEdit(gbEscPos);
    edtEscDevice->setObjectName(QStringLiteral("edtEscDevice"));
    edtEscDevice->setPlaceholderText(QStringLiteral("如 /dev/usb/lp0"));
    edtEscDevice->setMaxLength(255);
    edtEscQueue = new QLineEdit(gbEscPos);
    edtEscQueue->setObjectName(QStringLiteral("edtEscQueue"));
    edtEscQueue->setPlaceholderText(QStringLiteral("设为原始(raw)方式的打印队列"));
    edtEscQueue->setMaxLength(127);
    cboEscWidth = new QComboBox(gbEscPos);
    cboEscWidth->setObjectName(QStringLiteral("cboEscWidth"));
    // The item data is the characters per line, which escWidth() reads and which is saved as
    // EscWidth.
    cboEscWidth->addItem(QStringLiteral("58毫米(每行32字符)"), kEsc58);
    cboEscWidth->addItem(QStringLiteral("80毫米(每行48字符)"), kEsc80);
    chkEscCut = new QCheckBox(QStringLiteral("打印后切纸"), gbEscPos);
    chkEscCut->setObjectName(QStringLiteral("chkEscCut"));
    // Ticked by default, but load() sets it from the stored settings.
    chkEscCut->setChecked(true);
    auto* escLayout = new QGridLayout(gbEscPos);
    escLayout->setHorizontalSpacing(8);
    escLayout->setVerticalSpacing(8);
    auto escLabel = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, gbEscPos);
        l->setBuddy(buddy);
        return l;
    };
    escLayout->addWidget(escLabel(QStringLiteral("设备文件"), edtEscDevice), 0, 0);
    escLayout->addWidget(edtEscDevice, 0, 1);
    escLayout->addWidget(escLabel(QStringLiteral("纸宽"), cboEscWidth), 0, 2);
    escLayout->addWidget(cboEscWidth, 0, 3);
    escLayout->addWidget(escLabel(QStringLiteral("打印队列"), edtEscQueue), 1, 0);
    escLayout->addWidget(edtEscQueue, 1, 1);
    escLayout->addWidget(chkEscCut, 1, 2, 1, 2);
    escLayout->addWidget(MakeNote(gbEscPos, QStringLiteral("填写设备文件时直接写入设备，否则送到打印队列；钱箱接在打印机上时由“打印时弹出钱箱”控制。")),
                         2, 0, 1, 4);
    escLayout->setColumnStretch(1, 1);

    auto memo = [print](const char* name) {
        auto* m = new QPlainTextEdit(print);
        m->setObjectName(QString::fromLatin1(name));
        // With tab changing focus, Tab leaves the memo instead of typing a tab character.
        m->setTabChangesFocus(true);
        m->setMinimumHeight(72);
        return m;
    };
    edtMm = memo("edtMm");
    edtMm2 = memo("edtMm2");
    // These defaults stay only when load() finds no header or footer file.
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
    printLayout->addWidget(gbEscPos);
    printLayout->addWidget(tempBox);
    printLayout->addLayout(memos, 1);
    pages->addTab(print, QStringLiteral("小票打印"));

    // 条码秤
    auto* scale = new QWidget;
    scale->setObjectName(QStringLiteral("tabScale"));
    edtScalePrefix = new QLineEdit(scale);
    edtScalePrefix->setObjectName(QStringLiteral("edtScalePrefix"));
    edtScalePrefix->setMaxLength(3);
    edtScalePrefix->setMaximumWidth(80);
    auto digitsBox = [scale](const char* name) {
        auto* e = new NumberEdit(scale);
        e->setObjectName(QString::fromLatin1(name));
        e->setIntegerOnly(true);
        e->setMaxLength(2);
        e->setMaximumWidth(80);
        return e;
    };
    edtScaleCodeLen = digitsBox("edtScaleCodeLen");
    edtScaleValueLen = digitsBox("edtScaleValueLen");
    edtScaleDec = digitsBox("edtScaleDec");
    cboScaleKind = new QComboBox(scale);
    cboScaleKind->setObjectName(QStringLiteral("cboScaleKind"));
    cboScaleKind->addItem(QStringLiteral("金额(元)"), int(ScaleValueKind::Amount));
    cboScaleKind->addItem(QStringLiteral("重量"), int(ScaleValueKind::Weight));
    cboScaleKind->setMaximumWidth(160);
    lblScaleSample = new QLabel(scale);
    lblScaleSample->setObjectName(QStringLiteral("lblScaleSample"));
    lblScaleSample->setWordWrap(true);
    auto* scaleForm = new QFormLayout(scale);
    scaleForm->setContentsMargins(20, 20, 20, 20);
    scaleForm->setVerticalSpacing(12);
    scaleForm->addRow(QStringLiteral("条码前缀"), edtScalePrefix);
    scaleForm->addRow(QStringLiteral("商品编码位数"), edtScaleCodeLen);
    scaleForm->addRow(QStringLiteral("条码所含数值"), cboScaleKind);
    scaleForm->addRow(QStringLiteral("数值位数"), edtScaleValueLen);
    scaleForm->addRow(QStringLiteral("小数位数"), edtScaleDec);
    scaleForm->addRow(QStringLiteral("示例"), lblScaleSample);
    scaleForm->addRow(MakeNote(scale, QStringLiteral("条码秤打印13位EAN条码：前缀、商品编码、数值，最后一位是校验位。"
                                                     "收银时扫描以前缀开头的条码，按商品编码找到商品，按条码中的金额或重量计价。"
                                                     "前缀为空则不识别条码秤条码。本设置对所有收银台有效。")));
    pages->addTab(scale, QStringLiteral("条码秤"));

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
    resize(640, 660);

    connect(btnSave, &QPushButton::clicked, this, &TfrmParams::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, &TfrmParams::btnTestClick);
    connect(rbEscPos, &QRadioButton::toggled, this, &TfrmParams::updateEscPosBox);
    // The static_cast is needed because the NumberEdit boxes are listed with a plain QLineEdit;
    // any edit in the four boxes or a change of value kind refreshes the sample.
    for (QLineEdit* e : {edtScalePrefix, static_cast<QLineEdit*>(edtScaleCodeLen),
                         static_cast<QLineEdit*>(edtScaleValueLen), static_cast<QLineEdit*>(edtScaleDec)})
        connect(e, &QLineEdit::textChanged, this, &TfrmParams::updateScaleSample);
    connect(cboScaleKind, &QComboBox::currentIndexChanged, this, &TfrmParams::updateScaleSample);
    // Enter moves on through the boxes (a new line in the memos); on a button it
    // presses it. Ctrl+S saves; Ctrl+Tab / Ctrl+PgDn change the tab.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Ctrl+S is tested before the Enter rule, so it saves even from inside a memo, where a
        // plain Enter is passed on and starts a new line.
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

    // load() runs after the connects, so the toggled and textChanged signals it causes already
    // update the ESC/POS box and the sample.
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
    // Out-of-range template numbers are clamped, for example 7 selects index 1 and -2 selects
    // index 0.
    cboTemp->setCurrentIndex(std::clamp(IniIndex(QStringLiteral("Temp"), QStringLiteral("0")), 0, 1));

    // The printer: by the name remembered; a printer that is gone is not
    // replaced by whichever now has its place in the list.
    cboPrinter->addItems(Printers()());
    const QString name = Ini(QStringLiteral("PrinterName"), QString());
    if (!name.isEmpty()) {
        // findText gives -1 for a missing name, which leaves no printer selected; the name is kept
        // in m_missingPrinter so saving does not overwrite it and the driver test refuses until
        // one is chosen.
        cboPrinter->setCurrentIndex(cboPrinter->findText(name, Qt::MatchExactly));
        if (cboPrinter->currentIndex() < 0) {
            m_missingPrinter = name;
            cboPrinter->setPlaceholderText(QStringLiteral("原打印机“%1”已不存在，请重新选择").arg(name));
        }
    } else {
        // Without a stored name, the older index setting is used, and an index past the end of the
        // list selects nothing.
        const int index = IniIndex(QStringLiteral("Printer"), QStringLiteral("0"));
        cboPrinter->setCurrentIndex(index < cboPrinter->count() ? index : -1);
    }
    // With no printers installed the placeholder says so instead of showing an empty box.
    if (cboPrinter->count() == 0)
        cboPrinter->setPlaceholderText(QStringLiteral("（没有安装打印机）"));

    const EscPosSettings esc = ReadEscPosSettings();
    edtEscDevice->setText(esc.device);
    edtEscQueue->setText(esc.queue);
    int widthIndex = cboEscWidth->findData(esc.width);
    if (widthIndex < 0) { // a width set by hand in the settings file is kept
        cboEscWidth->addItem(QStringLiteral("每行%1字符").arg(esc.width), esc.width);
        // The added item is last, so its index is count - 1.
        widthIndex = cboEscWidth->count() - 1;
    }
    cboEscWidth->setCurrentIndex(widthIndex);
    chkEscCut->setChecked(esc.cut);
    // Called directly because the toggled signal only fires when the ESC/POS button changes state;
    // when it stays unticked the box would otherwise keep its construction state.
    updateEscPosBox();

    const ScaleLayout layout = LoadScaleLayout();
    edtScalePrefix->setText(layout.prefix);
    edtScaleCodeLen->setText(QString::number(layout.codeDigits));
    edtScaleValueLen->setText(QString::number(layout.valueDigits));
    // findData gives -1 when the stored kind has no item, which leaves the box with no selection.
    cboScaleKind->setCurrentIndex(cboScaleKind->findData(int(layout.kind)));
    edtScaleDec->setText(QString::number(layout.decimals));
    // setText only signals for boxes whose text changed, so the sample is recomputed once with all
    // values in place.
    updateScaleSample();

    // Each file replaces its default text only when it exists.
    if (ReceiptFileExists(kHeaderFile))
        edtMm->setPlainText(ReadReceiptFile(kHeaderFile).join(u'\n'));
    if (ReceiptFileExists(kFooterFile))
        edtMm2->setPlainText(ReadReceiptFile(kFooterFile).join(u'\n'));
}

// ESC/POS is tested first, then driver; with neither ticked the result is 0.
int TfrmParams::modeIndex() const {
    return rbEscPos->isChecked() ? 2 : rbDriver->isChecked() ? 1 : 0;
}

int TfrmParams::escWidth() const {
    // This includes a width added by load() from a hand-set value, since that item carries the
    // width as its data too.
    return cboEscWidth->currentData().toInt();
}

void TfrmParams::updateEscPosBox() {
    // The box is only editable in ESC/POS mode; its values are still kept and saved in other
    // modes.
    gbEscPos->setEnabled(rbEscPos->isChecked());
}

namespace {

// The layout as typed; a box that holds no number reads as -1 (refused).
ScaleLayout TypedLayout(const QLineEdit* prefix, const NumberEdit* code, const NumberEdit* value,
                        const QComboBox* kind, const NumberEdit* decimals) {
    // An empty or non-numeric box gives -1, so problem() refuses it rather than reading it as 0.
    auto digits = [](const NumberEdit* e) { return e->isNull() ? -1 : int(e->number()); };
    ScaleLayout l;
    l.prefix = prefix->text().trimmed();
    l.codeDigits = digits(code);
    l.valueDigits = digits(value);
    l.kind = ScaleValueKind(kind->currentData().toInt());
    l.decimals = digits(decimals);
    return l;
}

} // namespace

void TfrmParams::updateScaleSample() {
    const ScaleLayout l =
        TypedLayout(edtScalePrefix, edtScaleCodeLen, edtScaleValueLen, cboScaleKind, edtScaleDec);
    // A layout that is not enabled gets this fixed text and no sample.
    if (!l.enabled()) {
        lblScaleSample->setText(QStringLiteral("（不识别条码秤条码）"));
        return;
    }
    if (const QString problem = l.problem(); !problem.isEmpty()) {
        lblScaleSample->setText(problem);
        return;
    }
    // Item 123 at 12.50 yuan (or 1.250 by weight), as the scale would print it.
    const QString code = QStringLiteral("123").rightJustified(l.codeDigits, u'0').right(l.codeDigits);
    const QString value = QStringLiteral("1250").rightJustified(l.valueDigits, u'0').right(l.valueDigits);
    // Zeros fill the gap up to 12 digits, for example prefix "2", 5 code digits and 5 value digits
    // leave one "0".
    const QString unused(12 - int(l.prefix.size()) - l.codeDigits - l.valueDigits, u'0');
    const QString first12 = l.prefix + code + unused + value;
    // The check digit makes the 13th digit of the sample.
    const QString text = first12 + QString::number(Ean13CheckDigit(first12));
    // The item code and value shown are read back from the sample by ParseScaleLabel with the same
    // layout, as a till would read them.
    const ScaleLabel label = ParseScaleLabel(text, l);
    const QString shown = l.kind == ScaleValueKind::Amount
                              ? QStringLiteral("金额 %1 元").arg(label.value, 0, 'f', l.decimals)
                              : QStringLiteral("重量 %1").arg(label.value, 0, 'f', l.decimals);
    QStringList parts{l.prefix, code, unused, value, text.right(1)};
    // Removing empty parts keeps a zero-length filler from leaving a double space in the sample.
    parts.removeAll(QString());
    lblScaleSample->setText(QStringLiteral("%1 → 商品编码 %2，%3").arg(parts.join(u' '), label.itemCode, shown));
}

bool TfrmParams::checkEscPos() {
    if (!rbEscPos->isChecked())
        return true;
    // Each refusal shows the message, switches to the printing tab, selects the box at fault and
    // returns false so callers can return it directly.
    auto refuse = [this](const QString& text, QLineEdit* box) {
        Messages::information(text, QString());
        pages->setCurrentIndex(1);
        box->setFocus();
        box->selectAll();
        return false;
    };
    const QString device = edtEscDevice->text().trimmed();
    const QString queue = edtEscQueue->text().trimmed();
    // A device or a queue is required; the queue name is only checked when no device is given,
    // since the device is used when both are filled in.
    if (device.isEmpty() && queue.isEmpty())
        return refuse(QStringLiteral("请填写热敏打印机的设备文件或打印队列"), edtEscDevice);
    if (device.isEmpty() && !IsUsableEscPosQueue(queue))
        return refuse(QStringLiteral("打印队列名称无效（不能以“-”开头，不能含空格、引号、“/”、“\\”或“#”）"), edtEscQueue);
    return true;
}

bool TfrmParams::checkScaleLayout() {
    const ScaleLayout l =
        TypedLayout(edtScalePrefix, edtScaleCodeLen, edtScaleValueLen, cboScaleKind, edtScaleDec);
    // problem() reports through part which box is at fault.
    ScaleLayout::Part part = ScaleLayout::Part::None;
    const QString problem = l.problem(&part);
    if (problem.isEmpty())
        return true;
    Messages::information(problem, QString());
    pages->setCurrentIndex(2);
    // Each part maps to its box; any other part, including None, focuses the prefix box.
    QLineEdit* box = part == ScaleLayout::Part::CodeDigits    ? static_cast<QLineEdit*>(edtScaleCodeLen)
                     : part == ScaleLayout::Part::ValueDigits ? static_cast<QLineEdit*>(edtScaleValueLen)
                     : part == ScaleLayout::Part::Decimals    ? static_cast<QLineEdit*>(edtScaleDec)
                                                              : edtScalePrefix;
    box->setFocus();
    box->selectAll();
    return false;
}

void TfrmParams::btnSaveClick() {
    // An empty box gets its own message before the range check.
    if (edtSize->text().trimmed().isEmpty()) {
        Messages::information(QStringLiteral("字号不能为空"), QString());
        pages->setCurrentIndex(1);
        edtSize->setFocus();
        return;
    }
    const int size = int(edtSize->number());
    // isNull is still tested, so a box whose text is not a number is refused with the range
    // message.
    if (edtSize->isNull() || size < kMinFontSize || size > kMaxFontSize) {
        Messages::information(QStringLiteral("字号应在 %1 到 %2 之间").arg(kMinFontSize).arg(kMaxFontSize), QString());
        pages->setCurrentIndex(1);
        edtSize->setFocus();
        edtSize->selectAll();
        return;
    }
    // The ESC/POS check comes first, and the scale check only runs if it passes, so at most one
    // refusal is shown.
    if (!checkEscPos() || !checkScaleLayout())
        return;
    try {
        // The company name is written first; when it is not stored, nothing else is written.
        // Writes made before an exception are not undone by this method.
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
        // When no printer is selected and the remembered one is missing, both keys are left as
        // stored; with no remembered name, -1 and an empty name are written.
        if (printer >= 0 || m_missingPrinter.isEmpty()) {
            WriteIniString(kPrint, QStringLiteral("Printer"), QString::number(printer));
            WriteIniString(kPrint, QStringLiteral("PrinterName"), printer >= 0 ? cboPrinter->currentText() : QString());
        }
        WriteIniString(kPrint, QStringLiteral("EscDevice"), edtEscDevice->text().trimmed());
        WriteIniString(kPrint, QStringLiteral("EscQueue"), edtEscQueue->text().trimmed());
        WriteIniString(kPrint, QStringLiteral("EscWidth"), QString::number(escWidth()));
        WriteIniString(kPrint, QStringLiteral("EscCut"), Flag(chkEscCut->isChecked()));
        WriteReceiptFile(kHeaderFile, edtMm->toPlainText());
        WriteReceiptFile(kFooterFile, edtMm2->toPlainText());
        // The same typed layout that checkScaleLayout has just accepted is saved.
        SaveScaleLayout(
            TypedLayout(edtScalePrefix, edtScaleCodeLen, edtScaleValueLen, cboScaleKind, edtScaleDec));
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')', QStringLiteral("错误"));
        return;
    }
    Messages::information(kParamsSavedText);
    accept();
}

void TfrmParams::btnTestClick() {
    QStringList lines;
    // Non-empty lines are padded to the paper width by PadText with mode 2; empty lines stay
    // empty.
    auto centred = [&lines](const QStringList& text, int width) {
        for (const QString& l : text)
            lines << (l.isEmpty() ? QString() : PadText(l, u' ', width, 2));
    };
    auto testLines = [&](int width) {
        centred(MemoLines(edtMm), width);
        centred({kTestPrintLine}, width);
        centred(MemoLines(edtMm2), width);
    };
    // The ESC/POS test uses the values in the boxes and checks them first, so unsaved settings can
    // be tried.
    if (rbEscPos->isChecked()) {
        // The thermal printer as set in the boxes, before they are saved.
        if (!checkEscPos())
            return;
        EscPosSettings esc;
        esc.device = edtEscDevice->text().trimmed();
        esc.queue = edtEscQueue->text().trimmed();
        esc.width = escWidth();
        esc.cut = chkEscCut->isChecked();
        testLines(esc.width);
        try {
            SendEscPos(EscPosDocument(lines, esc.cut, false), esc);
        } catch (const std::exception& e) {
            Messages::error(QStringLiteral("打印失败(") + QString::fromUtf8(e.what()) + u')', QStringLiteral("错误"));
        }
        return;
    }
    // The driver test uses the saved font size, not the box: an unreadable or out-of-range stored
    // value falls back to 10.
    int size = 10;
    try {
        size = TrimStrToInt(Ini(QStringLiteral("Size"), QStringLiteral("10")));
    } catch (const std::exception&) {
    }
    if (size < kMinFontSize || size > kMaxFontSize)
        size = 10;
    // The test is refused only when the remembered printer is missing and none is selected;
    // otherwise the current index, even -1, goes to MakeReceiptPrinter.
    if (cboPrinter->currentIndex() < 0 && !m_missingPrinter.isEmpty()) {
        Messages::information(QStringLiteral("请先选择打印机"));
        pages->setCurrentIndex(1);
        cboPrinter->setFocus();
        return;
    }
    try {
        std::unique_ptr<QPrinter> printer = MakeReceiptPrinter(cboPrinter->currentIndex());
        // The line width comes from the chosen printer and the font size, so header, test line and
        // footer are padded to what that paper holds.
        testLines(ReceiptWidth(*printer, size));
        PrintReceiptLines(*printer, lines, size);
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("打印失败(") + QString::fromUtf8(e.what()) + u')', QStringLiteral("错误"));
    }
}

REGISTER_FORM_CLASS(TfrmParams);
