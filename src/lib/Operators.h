#pragma once

// Operators and their rights without widgets: creating, deleting and clearing
// operators, changing one's own password, and the menu and function rights
// of the rights editor. The windows (TfrmOperator, TfrmOperatorAdd,
// TfrmOperatorPwd, TfrmRoleList) only wire their controls to these.
//
// Passwords are stored only as Argon2id hashes (lib/Password.h); every value
// typed is bound, never put into the statement text.

#include <QString>
#include <QVector>

// The built-in operator: code 001 holds every right without rows and is never
// listed in the rights editor; the name "admin" can never be deleted.
inline const QString kBuiltInOperNo = QStringLiteral("001");
inline const QString kBuiltInOperName = QStringLiteral("admin");

// The longest code and password the login accepts.
inline constexpr int kOperNoMaxLength = 50;
inline constexpr int kPasswordMaxLength = 18;

// Refusals that the dialogs answer by putting the focus where the fault is.
inline const QString kNoNameRefusal = QStringLiteral("请输入操作员名称");
inline const QString kPasswordsDifferRefusal = QStringLiteral("两次输入的密码不一致");

struct OperatorRow {
    QString operno;
    QString opername;
};

// Operators in code order; withBuiltIn false leaves out code 001.
QVector<OperatorRow> LoadOperators(bool withBuiltIn);

// Why the operator cannot be deleted, "" when it can: the built-in operator
// (name "admin" whatever its code, or code 001), then one named on a stored,
// voided or fee bill (OperatorInUse).
QString OperatorDeleteRefusal(const QString& operno, const QString& opername);

// Deletes the operator together with its menu and function rights, all or
// nothing, so that a later operator given the same code starts without them.
void DeleteOperator(const QString& operno);

// The operator logs in with an empty password from now on.
void ClearOperatorPassword(const QString& operno);

// Checks and stores a new operator (code and name without surrounding
// spaces, the password hashed). Returns the message of the first check that
// fails, in order: empty code, empty name, the two passwords differ, code or
// name taken; "" when the operator was stored.
QString AddOperator(const QString& operno, const QString& opername, const QString& pwd, const QString& pwd1);

// The operator (found by code: two operators may share a name) changes his
// own password. Returns the refusal, in order: the two new passwords differ,
// the operator no longer exists, the old password is wrong; "" when the new
// password was stored. A refusal writes nothing.
QString ChangeOwnPassword(const QString& operno, const QString& oldPwd, const QString& newPwd,
                          const QString& newPwd1);

// One entry of the rights editor's lists.
struct RightEntry {
    int menuid = 0;
    int funcid = 0;  // function rights only
    QString name;    // menu name (menu rights) or function name
    QString text;    // as listed: module->menu, or module->menu->function
    bool loaded = false;  // held in the database when last read
    bool checked = false; // ticked now
};

// The rights of one operator as the rights editor shows and saves them: every
// menu item in use (menu rights) and every function in use (function rights),
// each with the state last read from the database and the state ticked now.
class OperatorRights {
  public:
    // Fills both lists (nothing ticked, no operator).
    void LoadLists();
    // Ticks what the operator holds and takes it as the loaded state. Rows
    // for menus or functions no longer listed are ignored.
    void LoadOperator(const QString& operno);
    const QString& operno() const { return m_operno; }

    void CheckAll(bool checked);
    // Some entry differs from its loaded state.
    bool IsChanged() const;

    // Writes only the entries whose tick differs from the loaded state, in
    // one transaction, then reads the rights back. On an error nothing is
    // written, the loaded states are read again (the ticks stay as they
    // are, so that a later save writes the right changes) and the error is
    // thrown on. Returns the number of rows inserted or deleted; 0 (nothing
    // run) without an operator.
    int Save();

    QVector<RightEntry> menus;
    QVector<RightEntry> funcs;

  private:
    // Reads the loaded states of the current operator; ticks them too when tick.
    void readStates(bool tick);

    QString m_operno;
};
