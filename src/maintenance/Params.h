#pragma once

// "参数设置": the business name (params "DW"), the receipt printing settings of
// section Print of jxct.ini (with the thermal printer's device or queue, paper
// width and cutter), the receipt header and footer files beside the executable,
// with a test print, and the label scale's bar-code layout (shop-wide, params
// rows). The receipt printer is remembered by name (PrinterName) as well as by
// its place in the list (Printer).

#include "app/ModalBase.h"

#include <QStringList>
#include <functional>

class NumberEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TfrmParams final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmParams(QWidget* parent = nullptr);

    QTabWidget* pages;
    // "基本参数"
    QLineEdit* edtDw;
    // "小票打印"
    QComboBox* cboPrinter;
    NumberEdit* edtSize;
    QGroupBox* rgPrtMode;
    QRadioButton* rbNoPrint;
    QRadioButton* rbDriver;
    QRadioButton* rbEscPos; // Mode "2": ESC/POS bytes to a thermal printer (device or raw queue)
    QCheckBox* chkAsk;
    QCheckBox* chkPreview;
    QCheckBox* chkQian;
    QComboBox* cboTemp;
    QPlainTextEdit* edtMm;  // "票头"
    QPlainTextEdit* edtMm2; // "票尾"
    // ESC/POS thermal printer (mode "2"): enabled while that mode is chosen
    QGroupBox* gbEscPos;
    QLineEdit* edtEscDevice; // EscDevice: a device file, used first
    QLineEdit* edtEscQueue;  // EscQueue: a raw CUPS queue
    QComboBox* cboEscWidth;  // EscWidth: characters a line (item data)
    QCheckBox* chkEscCut;    // EscCut
    // "条码秤"
    QLineEdit* edtScalePrefix;
    NumberEdit* edtScaleCodeLen;
    NumberEdit* edtScaleValueLen;
    QComboBox* cboScaleKind; // "金额" / "重量"
    NumberEdit* edtScaleDec;
    QLabel* lblScaleSample;  // a label of this layout, read back
    QPushButton* btnTest;
    QPushButton* btnSave;
    QPushButton* btnClose;

    // "保存": every setting stored, then "参数已保存" and the window closes;
    // a refusal or failure keeps the window and everything typed.
    void btnSaveClick();
    // "打印测试": the header, "小票打印测试成功" and the footer as shown, on the
    // printer chosen, at the saved font size.
    void btnTestClick();

    // The system's printer names; tests replace them for the lifetime of the object.
    using PrinterList = std::function<QStringList()>;
    class ScopedPrinterList {
      public:
        explicit ScopedPrinterList(PrinterList list);
        ~ScopedPrinterList();
        ScopedPrinterList(const ScopedPrinterList&) = delete;
        ScopedPrinterList& operator=(const ScopedPrinterList&) = delete;

      private:
        PrinterList m_previous;
    };

  private:
    static PrinterList& Printers();
    void load();
    int modeIndex() const;
    void updateEscPosBox();
    void updateScaleSample();
    // Checks of what is typed, before anything is stored: false after the
    // message, with the tab shown and the box focused.
    bool checkEscPos();
    bool checkScaleLayout();
    int escWidth() const;
    // The printer remembered by name that is no longer installed: kept until
    // another one is chosen, so that receipts are refused rather than sent
    // to whichever printer now has its place in the list.
    QString m_missingPrinter;
};

inline const QString kTestPrintLine = QStringLiteral("小票打印测试成功");
inline const QString kParamsSavedText = QStringLiteral("参数已保存");
inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 72;
