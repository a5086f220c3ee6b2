/*
 * Rewrites Jet-dialect SQL into SQLite or PostgreSQL SQL by working on tokens rather than raw
 * text. tokenize cuts text into tokens whose texts join back into the input, and every entry point
 * starts from it. JetSql::translate handles the AutoNumber reset first; otherwise, on PostgreSQL,
 * nameResultColumns inserts aliases into the outer select lists, and Translator then rewrites Jet
 * constructs such as &, TOP, IIf, Format, brackets and double-quoted strings. Script support
 * splits at ";" while keeping trigger bodies whole, then rewrites or drops each statement for
 * PostgreSQL. The remaining helpers list parameters, turn them into "?" and tell whether a
 * statement returns rows.
 */
#include "db/JetSql.h"

#include "db/SqlError.h"

#include <QRegularExpression>
#include <vector>

namespace {

// Raw never comes from tokenize; only nameResultColumns inserts it, and Translator copies it
// unchanged.
enum class Tok { Space, Word, Number, String, DqString, Param, Bracket, Punct, Comment, Raw };

struct Token {
    Tok kind;
    QString text;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Never fails: an unclosed quote or bracket runs to the end of the input. Example: "a<>:p" gives
// Word "a", Punct "<>" and Param ":p".
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            out.push_back({Tok::Space, s.mid(i, j - i)});
        } else if (c == u'\'' || c == u'"') {
            // Quote doubled inside the literal escapes it, in both Jet and SQL.
            while (j < n) {
                // For 'it''s', the quote after "t" is followed by another quote, so both are
                // skipped and the literal ends only at the last quote.
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.push_back({c == u'\'' ? Tok::String : Tok::DqString, s.mid(i, j - i)});
        } else if (c == u'[') {
            // Brackets have no escape: the name ends at the first "]", which is included when
            // present.
            while (j < n && s[j] != u']')
                ++j;
            if (j < n)
                ++j;
            out.push_back({Tok::Bracket, s.mid(i, j - i)});
        } else if (c == u'-' && j < n && s[j] == u'-') {
            // The newline is not part of the comment; it becomes the next Space token.
            while (j < n && s[j] != u'\n')
                ++j;
            out.push_back({Tok::Comment, s.mid(i, j - i)});
        } else if (c == u':' && j < n && isIdentStart(s[j])) {
            while (j < n && isIdentChar(s[j]))
                ++j;
            out.push_back({Tok::Param, s.mid(i, j - i)});
        } else if (isIdentStart(c)) {
            while (j < n && isIdentChar(s[j]))
                ++j;
            out.push_back({Tok::Word, s.mid(i, j - i)});
        } else if (c.isDigit() || (c == u'.' && j < n && s[j].isDigit())) {
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            out.push_back({Tok::Number, s.mid(i, j - i)});
        } else {
            // Only <>, <=, >=, != and || are joined into two-character tokens; every other
            // character is its own Punct.
            if ((c == u'<' && j < n && (s[j] == u'>' || s[j] == u'=')) ||
                (c == u'>' && j < n && s[j] == u'=') || (c == u'!' && j < n && s[j] == u'=') ||
                (c == u'|' && j < n && s[j] == u'|'))
                ++j;
            out.push_back({Tok::Punct, s.mid(i, j - i)});
        }
        i = j;
    }
    return out;
}

bool isWord(const Token& t, const char* w) {
    // Keywords match without regard to case; Bracket and string tokens never match.
    return t.kind == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token& t, const char* p) { return t.kind == Tok::Punct && t.text == QLatin1String(p); }

// Words that may stand before "(" without being a function name.
bool isKeyword(const Token& t) {
    // Listing "in" and "exists" keeps "in (...)" and "exists (...)" from being taken as function
    // calls by Translator::range.
    static const char* const words[] = {"from", "join", "in", "exists", "and", "or", "not", "on", "where", "as",
                                        "values", "select", "union", "when", "then", "else", "all", "any",
                                        "some", "into", "set", "using", "with", "except", "intersect",
                                        "between", "like", "is", "by", "case", "return", "returning"};
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return false;
}

QString dqToSq(const QString& dq) {
    // Assumes a closed literal and drops its first and last characters. Example: "a""b'c" becomes
    // a"b'c, then a"b''c, and is returned as 'a"b''c'.
    QString inner = dq.mid(1, dq.size() - 2);
    inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    inner.replace(QLatin1String("'"), QLatin1String("''"));
    return u'\'' + inner + u'\'';
}

// Jet/VB date pattern to PostgreSQL to_char pattern.
QString pgDatePattern(QString p) {
    // Entries are tried in order at each position and the first match wins, so "yyyy" comes before
    // "yy". Comparison is case-sensitive, and unmatched characters are copied. Example:
    // "yyyy-mm-dd hh:nn" becomes "YYYY-MM-DD HH24:MI".
    static const std::pair<const char*, const char*> map[] = {
        {"yyyy", "YYYY"}, {"yy", "YY"}, {"hh", "HH24"}, {"HH", "HH24"}, {"nn", "MI"},
        {"ss", "SS"},     {"dd", "DD"}, {"MM", "MM"},   {"mm", "MM"}};
    QString out;
    qsizetype i = 0;
    while (i < p.size()) {
        bool done = false;
        for (const auto& [from, to] : map) {
            const QLatin1String f(from);
            if (p.mid(i, f.size()) == f) {
                out += QLatin1String(to);
                i += f.size();
                done = true;
                break;
            }
        }
        if (!done)
            out += p[i++];
    }
    return out;
}

// Holds one statement's tokens. run translates the whole range, and range recurses into
// parentheses and call arguments. The subqueries counter is shared by those recursions, so every
// generated "sqN" name within one statement is different.
class Translator {
public:
    Translator(std::vector<Token> toks, Dialect d) : t(std::move(toks)), dialect(d) {}

    QString run() { return range(0, t.size()); }

private:
    std::vector<Token> t;
    Dialect dialect;
    int subqueries = 0;

    // A "-" at i is a sign, not a subtraction: nothing it could subtract from.
    bool isUnary(size_t begin, size_t i) const {
        // Looks back only within the current range, to the previous significant token. A number,
        // parameter, string or ")" makes the sign binary, and so does a word that is not a
        // keyword. A keyword, any other Punct, or nothing at all makes it unary. Example: "x - :a"
        // is binary, "= -:a" is unary.
        size_t k = i;
        while (k > begin) {
            --k;
            if (t[k].kind == Tok::Space || t[k].kind == Tok::Comment)
                continue;
            const Token& p = t[k];
            if (p.kind == Tok::Number || p.kind == Tok::Param || p.kind == Tok::String || isPunct(p, ")"))
                return false;
            return !(p.kind == Tok::Word && !isKeyword(p) && !isWord(p, "select") && !isWord(p, "then") &&
                     !isWord(p, "else") && !isWord(p, "and") && !isWord(p, "or"));
        }
        return true;
    }

    // PostgreSQL (before 16) wants a name for every subquery in a from clause.
    bool wantsSubqueryName(size_t open, size_t close, size_t end) const {
        static const char* const clauses[] = {"where", "group", "order", "having", "union", "limit", "inner",
                                              "left", "right", "full", "cross", "join", "on", "natural",
                                              "except", "intersect", "window"};
        // Only parentheses that open with select count. They need a name when nothing follows the
        // ")", when a non-word such as "," or ")" follows, or when a clause word follows. Example:
        // "from (select 1) t" is followed by t, which is already its alias, so this returns false.
        const size_t first = skipSpace(open + 1, close);
        if (first >= close || !isWord(t[first], "select"))
            return false;
        const size_t next = skipSpace(close + 1, end);
        if (next >= end || t[next].kind != Tok::Word)
            return true;
        for (const char* w : clauses)
            if (isWord(t[next], w))
                return true;
        return false;
    }

    // Returns end when only spaces and comments remain.
    size_t skipSpace(size_t i, size_t end) const {
        while (i < end && (t[i].kind == Tok::Space || t[i].kind == Tok::Comment))
            ++i;
        return i;
    }

    // Index of the ")" matching the "(" at open, or end when unbalanced.
    size_t matching(size_t open, size_t end) const {
        // Expects a "(" at open; an unmatched "(" throws SqlError.
        int depth = 0;
        for (size_t i = open; i < end; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")") && --depth == 0)
                return i;
        }
        throw SqlError(QStringLiteral("SQL 括号不匹配"));
    }

    std::vector<QString> args(size_t open, size_t close) {
        // Splits at commas at nesting depth zero. Each argument goes through range, so nested
        // calls are translated first. "f()" gives no arguments, while "f(a,)" gives "a" and an
        // empty string.
        std::vector<QString> out;
        int depth = 0;
        size_t start = open + 1;
        for (size_t i = open + 1; i < close; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")"))
                --depth;
            else if (depth == 0 && isPunct(t[i], ",")) {
                out.push_back(range(start, i).trimmed());
                start = i + 1;
            }
        }
        const QString last = range(start, close).trimmed();
        if (!last.isEmpty() || !out.empty())
            out.push_back(last);
        return out;
    }

    static void expectArgs(const QString& fn, const std::vector<QString>& a, size_t n) {
        // The message uses the function name as it was written.
        if (a.size() != n)
            throw SqlError(QStringLiteral("%1 的参数个数不对").arg(fn));
    }

    QString call(const QString& name, const std::vector<QString>& a, const QString& original) {
        // Matching ignores case. Unknown functions come back as original, whose inner text is
        // already translated. Example on PostgreSQL: IIf(a>0,1,2) becomes (case when a>0 then 1
        // else 2 end).
        const QString fn = name.toLower();
        if (fn == QLatin1String("isnull")) {
            expectArgs(name, a, 1);
            return QStringLiteral("((%1) is null)").arg(a[0]);
        }
        if (fn == QLatin1String("iif")) {
            expectArgs(name, a, 3);
            if (dialect == Dialect::SQLite)
                return QStringLiteral("iif(%1,%2,%3)").arg(a[0], a[1], a[2]);
            return QStringLiteral("(case when %1 then %2 else %3 end)").arg(a[0], a[1], a[2]);
        }
        if (fn == QLatin1String("format")) {
            expectArgs(name, a, 2);
            if (dialect == Dialect::SQLite)
                return QStringLiteral("jet_format(%1,%2)").arg(a[0], a[1]);
            // Only a literal pattern is rewritten. Example: Format(d,'yyyy-mm-dd') becomes
            // to_char(cast(d as timestamp),'YYYY-MM-DD'); a pattern held in a column or parameter
            // passes through as written.
            QString pat = a[1];
            if (pat.startsWith(u'\'') && pat.endsWith(u'\''))
                pat = u'\'' + pgDatePattern(pat.mid(1, pat.size() - 2)) + u'\'';
            // Dates are stored as text: to_char needs the timestamp.
            return QStringLiteral("to_char(cast(%1 as timestamp),%2)").arg(a[0], pat);
        }
        // Now and Date are replaced only when called with no arguments; Date(x) falls through to
        // original.
        if (fn == QLatin1String("now") && a.empty())
            return dialect == Dialect::SQLite ? QStringLiteral("jet_now()")
                                              : QStringLiteral("to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')");
        if (fn == QLatin1String("date") && a.empty())
            return dialect == Dialect::SQLite ? QStringLiteral("jet_date()")
                                              : QStringLiteral("(to_char(current_date,'YYYY-MM-DD')||' 00:00:00')");
        // Year, Month and Day are rewritten only on PostgreSQL; on SQLite they stay as written.
        if (dialect == Dialect::PostgreSQL &&
            (fn == QLatin1String("year") || fn == QLatin1String("month") || fn == QLatin1String("day")) &&
            a.size() == 1)
            return QStringLiteral("cast(extract(%1 from cast(%2 as timestamp)) as integer)").arg(fn, a[0]);
        return original;
    }

    // Translates the tokens in [begin, end). A TOP N seen in this range is held in pendingLimit
    // and emitted once at the end, so a TOP inside parentheses gets its own limit inside them.
    QString range(size_t begin, size_t end) {
        QString out;
        QString pendingLimit;
        bool inFrom = false; // between "from" (or "join") and the next clause
        size_t i = begin;
        while (i < end) {
            const Token& tk = t[i];
            if (tk.kind == Tok::Word) {
                // inFrom marks where a parenthesised select is a derived table that PostgreSQL
                // must be able to name.
                if (isWord(tk, "from") || isWord(tk, "join"))
                    inFrom = true;
                else if (isWord(tk, "where") || isWord(tk, "group") || isWord(tk, "order") || isWord(tk, "having") ||
                         isWord(tk, "union") || isWord(tk, "on") || isWord(tk, "set") || isWord(tk, "select"))
                    inFrom = false;
            }
            // Double-quoted Jet strings become single-quoted literals on both engines.
            if (tk.kind == Tok::DqString) {
                out += dqToSq(tk.text);
                ++i;
            } else if (tk.kind == Tok::Bracket && dialect == Dialect::PostgreSQL) {
                out += u'"' + tk.text.mid(1, tk.text.size() - 2) + u'"';
                ++i;
            } else if (dialect == Dialect::PostgreSQL && isWord(tk, "like")) {
                // SQLite's like ignores the case of ASCII letters; PostgreSQL's does not.
                out += QStringLiteral("ilike");
                ++i;
            } else if (dialect == Dialect::PostgreSQL && isPunct(tk, "-") && i + 1 < end &&
                       t[i + 1].kind == Tok::Param && isUnary(begin, i)) {
                // "-:sl": PostgreSQL cannot tell the type of a negated parameter.
                out += QStringLiteral("-cast(") + t[i + 1].text + QStringLiteral(" as double precision)");
                i += 2;
            } else if (dialect == Dialect::PostgreSQL && isPunct(tk, "+") && isUnary(begin, i)) {
                // "+m.membercode": SQLite's way to keep an order off an index; PostgreSQL
                // has no unary plus for text, and needs no such hint.
                ++i;
            } else if (isPunct(tk, "&")) {
                out += QLatin1String("||");
                ++i;
            } else if (isWord(tk, "select")) {
                // A distinct or all is copied first, with the space before it, so TOP may follow
                // it. Example: "select top 5 * from t" becomes "select * from t limit 5". A top
                // without a number is copied as a plain word.
                out += tk.text;
                size_t j = skipSpace(i + 1, end);
                if (j < end && (isWord(t[j], "distinct") || isWord(t[j], "all"))) {
                    out += range(i + 1, j + 1);
                    i = j;
                    j = skipSpace(j + 1, end);
                }
                if (j < end && isWord(t[j], "top")) {
                    const size_t k = skipSpace(j + 1, end);
                    if (k < end && t[k].kind == Tok::Number) {
                        pendingLimit = t[k].text;
                        i = k + 1;
                        continue;
                    }
                }
                ++i;
            } else if (tk.kind == Tok::Word) {
                // A non-keyword word before "(", with only spaces between them, is treated as a
                // call. original rebuilds the call from translated pieces, so unknown functions
                // keep their text apart from the rewritten inside.
                const size_t j = skipSpace(i + 1, end);
                if (j < end && isPunct(t[j], "(") && !isKeyword(tk)) {
                    const size_t close = matching(j, end);
                    QString original = tk.text + range(i + 1, j) + u'(' + range(j + 1, close) + u')';
                    out += call(tk.text, args(j, close), original);
                    i = close + 1;
                } else {
                    out += tk.text;
                    ++i;
                }
            } else if (isPunct(tk, "(")) {
                // Recursion keeps parentheses balanced in the output. The alias is added only on
                // PostgreSQL and only inside a from clause.
                const size_t close = matching(i, end);
                out += u'(' + range(i + 1, close) + u')';
                if (dialect == Dialect::PostgreSQL && inFrom && wantsSubqueryName(i, close, end))
                    out += QStringLiteral(" as sq%1").arg(++subqueries);
                i = close + 1;
            } else {
                out += tk.text;
                ++i;
            }
        }
        // Trailing spaces are removed, and a final ";" stays after the limit. Example: "select top
        // 1 x from t;" becomes "select x from t limit 1;".
        if (!pendingLimit.isEmpty()) {
            // The limit goes after everything of this select, before a closing ";".
            qsizetype cut = out.size();
            while (cut > 0 && out[cut - 1].isSpace())
                --cut;
            QString tail;
            if (cut > 0 && out[cut - 1] == u';') {
                tail = out.mid(cut - 1);
                --cut;
                while (cut > 0 && out[cut - 1].isSpace())
                    --cut;
            }
            out = out.left(cut) + QStringLiteral(" limit ") + pendingLimit + tail;
        }
        return out;
    }
};

// SQLite names a result column without an alias after the expression as
// written ("max(pid)", "count(*)"); PostgreSQL calls it "max" or "?column?".
// Gives such columns of the outer select lists that name explicitly, so that
// field("max(pid)") reads the same column on both engines.
void nameResultColumns(std::vector<Token>& t) {
    // listEnd words close a select list at nesting depth zero. notAlias words may end an
    // expression, so a trailing one is not read as an alias. Example: in "x is null", null does
    // not name x.
    static const char* const listEnd[] = {"from", "where", "group", "order", "having", "union", "limit",
                                          "into", "except", "intersect"};
    static const char* const notAlias[] = {"end", "null", "true", "false", "distinct", "all"};
    // Spaces and comments never decide the shape of an item.
    const auto significant = [&t](size_t i) { return t[i].kind != Tok::Space && t[i].kind != Tok::Comment; };
    // Insertions are collected first, so the indexes stay valid while the tokens are scanned.
    std::vector<std::pair<size_t, QString>> inserts; // (insert before index, alias)
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")"))
            --depth;
        // Only selects at parenthesis depth zero of the whole statement are named, including each
        // branch of a union; subqueries are left as they are.
        if (depth != 0 || !isWord(t[i], "select"))
            continue;
        size_t j = i + 1;
        // distinct / all / top N
        for (;;) {
            while (j < t.size() && !significant(j))
                ++j;
            if (j < t.size() && (isWord(t[j], "distinct") || isWord(t[j], "all"))) {
                ++j;
            } else if (j < t.size() && isWord(t[j], "top")) {
                ++j;
                while (j < t.size() && !significant(j))
                    ++j;
                if (j < t.size() && t[j].kind == Tok::Number)
                    ++j;
            } else {
                break;
            }
        }
        // The items up to the end of the list.
        size_t start = j;
        int d = 0;
        // d tracks parentheses inside the current item, so commas and list-end words inside a call
        // such as max(a,b) do not end the item.
        for (;; ++j) {
            bool end = j >= t.size() || isPunct(t[j], ";");
            if (!end && d == 0 && t[j].kind == Tok::Word)
                for (const char* w : listEnd)
                    if (isWord(t[j], w))
                        end = true;
            if (!end && d == 0 && isPunct(t[j], ")"))
                end = true;
            if (end || (d == 0 && isPunct(t[j], ","))) {
                std::vector<size_t> sig;
                for (size_t k = start; k < j; ++k)
                    if (significant(k))
                        sig.push_back(k);
                // An empty item, a bare column, t.column, * or t.*, or an item containing "as",
                // needs no alias.
                bool plain = sig.empty();
                if (!plain) {
                    const Token& last = t[sig.back()];
                    // A column, t.column, * or t.*
                    if (sig.size() == 1 && (last.kind == Tok::Word || isPunct(last, "*")))
                        plain = true;
                    else if (sig.size() == 3 && t[sig[0]].kind == Tok::Word && isPunct(t[sig[1]], ".") &&
                             (last.kind == Tok::Word || isPunct(last, "*")))
                        plain = true;
                    // Already named: "expr as x" or "expr x".
                    for (size_t k : sig)
                        if (isWord(t[k], "as"))
                            plain = true;
                    // Treats "expr name" as already aliased when the token before the last one can
                    // end an expression. Example: "price*qty total" has qty before total, so no
                    // alias is added.
                    if (!plain && sig.size() >= 2 && (last.kind == Tok::Word || last.kind == Tok::Bracket)) {
                        const Token& before = t[sig[sig.size() - 2]];
                        bool keyword = false;
                        for (const char* w : notAlias)
                            if (isWord(last, w))
                                keyword = true;
                        if (!keyword && !isPunct(before, ".") &&
                            (before.kind == Tok::Word || isPunct(before, ")") || before.kind == Tok::Number ||
                             before.kind == Tok::String || before.kind == Tok::Bracket))
                            plain = true;
                    }
                }
                if (!plain) {
                    // The name SQLite gives it: its text as SQLite receives it.
                    std::vector<Token> item(t.begin() + qsizetype(sig.front()), t.begin() + qsizetype(sig.back()) + 1);
                    QString name = Translator(std::move(item), Dialect::SQLite).run();
                    name.replace(u'"', QLatin1String("\"\""));
                    inserts.push_back({sig.back() + 1, name});
                }
                start = j + 1;
                if (end)
                    break;
            }
            if (isPunct(t[j], "("))
                ++d;
            else if (isPunct(t[j], ")"))
                --d;
        }
        // Resumes at the token that ended the list, so a ")" or ";" there still updates depth.
        // Parentheses skipped in between were balanced within their items.
        i = j - 1;
    }
    // Inserting from the last position backwards keeps earlier positions correct.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        t.insert(t.begin() + qsizetype(it->first), Token{Tok::Raw, QStringLiteral(" as \"") + it->second + u'"'});
}

QString translateAlterCounter(const QString& sql, Dialect dialect, bool* matched) {
    // Matches only a complete statement of the form "alter table T alter column C counter(seed,
    // step)", with an optional final ";". matched reports whether it applied.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*alter\s+table\s+(\w+)\s+alter\s+column\s+(\w+)\s+counter\s*\(\s*(\d+)\s*,\s*(\d+)\s*\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    *matched = m.hasMatch();
    if (!*matched)
        return {};
    const QString table = m.captured(1).toLower();
    const QString column = m.captured(2).toLower();
    const qlonglong seed = m.captured(3).toLongLong();
    // Only a step of 1 is supported; any other step throws SqlError.
    if (m.captured(4) != QLatin1String("1"))
        throw SqlError(QStringLiteral("不支持步长不为 1 的自动编号"), sql);
    if (dialect == Dialect::SQLite) {
        // AUTOINCREMENT keys keep their high-water mark in sqlite_sequence.
        if (seed == 1)
            return QStringLiteral("delete from sqlite_sequence where name='%1'").arg(table);
        return QStringLiteral("update sqlite_sequence set seq=%1 where name='%2'").arg(seed - 1).arg(table);
    }
    // The sequence name follows the table_column_seq pattern used by the identity columns that
    // scriptStatementForPostgres creates.
    return QStringLiteral("alter sequence %1_%2_seq restart with %3").arg(table, column).arg(seed);
}

// Splits a script at the ";" that end its statements. A "create trigger"
// statement runs to the ";" after its closing "end".
std::vector<std::vector<Token>> splitTokens(const QString& script) {
    // "trigger" among the first three words marks a trigger, as in "create trigger" or "create
    // temp trigger". Inside one, begin and case raise depth and end lowers it, so only a ";"
    // outside every begin and case ends the statement. The ";" itself is dropped.
    std::vector<std::vector<Token>> out;
    std::vector<Token> cur;
    bool trigger = false;
    int depth = 0; // begin ... end nesting inside a trigger (case ... end too)
    int words = 0;
    QString first, second, third;
    const auto flush = [&] {
        // Statements holding only spaces or comments are discarded. Every per-statement counter is
        // reset for the next statement.
        bool blank = true;
        for (const Token& t : cur)
            if (t.kind != Tok::Space && t.kind != Tok::Comment)
                blank = false;
        if (!blank)
            out.push_back(std::move(cur));
        cur.clear();
        trigger = false;
        depth = 0;
        words = 0;
    };
    for (Token& t : tokenize(script)) {
        if (t.kind == Tok::Word) {
            ++words;
            if (words <= 3 && isWord(t, "trigger"))
                trigger = true;
            if (trigger && (isWord(t, "begin") || isWord(t, "case")))
                ++depth;
            else if (trigger && isWord(t, "end"))
                --depth;
        }
        if (isPunct(t, ";") && (!trigger || depth <= 0)) {
            flush();
            continue;
        }
        cur.push_back(std::move(t));
    }
    // Picks up a last statement that has no closing ";".
    flush();
    return out;
}

QString joinTokens(const std::vector<Token>& toks) {
    // Concatenates token texts back into source text, trimmed at both ends.
    QString s;
    for (const Token& t : toks)
        s += t.text;
    return s.trimmed();
}

// One statement of an SQLite script for PostgreSQL; empty when it is left out.
QString scriptStatementForPostgres(std::vector<Token> t) {
    std::vector<size_t> words; // indexes of the significant tokens
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Word && t[i].text.startsWith(QLatin1String("goods_fts"), Qt::CaseInsensitive))
            return {};
        if (t[i].kind != Tok::Space && t[i].kind != Tok::Comment)
            words.push_back(i);
    }
    const auto word = [&](size_t k, const char* w) { return k < words.size() && isWord(t[words[k]], w); };
    if (word(0, "pragma") || (word(0, "create") && (word(1, "virtual") || word(1, "trigger"))))
        return {};
    bool onConflict = false;
    for (size_t k = 0; k < words.size(); ++k) {
        Token& tk = t[words[k]];
        // SQLite's real becomes double precision.
        if (isWord(tk, "real")) {
            tk.text = QStringLiteral("double precision");
        } else if (isWord(tk, "autoincrement")) {
            // "integer primary key autoincrement": an identity column (its
            // sequence is <table>_<column>_seq, restarted by the AutoNumber reset).
            tk.text.clear();
            // Example: "id integer primary key autoincrement" becomes "id integer generated by
            // default as identity primary key".
            if (k >= 3 && isWord(t[words[k - 1]], "key") && isWord(t[words[k - 2]], "primary"))
                t[words[k - 2]].text = QStringLiteral("generated by default as identity primary");
        } else if (isWord(tk, "without") && word(k + 1, "rowid")) {
            tk.text.clear();
            t[words[k + 1]].text.clear();
        } else if (k == 0 && isWord(tk, "insert") && word(1, "or") && word(2, "ignore")) {
            t[words[1]].text.clear();
            t[words[2]].text.clear();
            onConflict = true;
        } else if (isWord(tk, "strftime") && k + 1 < words.size() && isPunct(t[words[k + 1]], "(")) {
            // The clock default of SQLite: the same text from the server's clock.
            size_t close = k + 1;
            // Finds the ")" that closes the strftime call, then blanks every token of the call
            // after its name. The whole call becomes the server clock text, whatever its arguments
            // were.
            int depth = 0;
            for (; close < words.size(); ++close) {
                if (isPunct(t[words[close]], "("))
                    ++depth;
                else if (isPunct(t[words[close]], ")") && --depth == 0)
                    break;
            }
            for (size_t j = words[k] + 1; close < words.size() && j <= words[close]; ++j)
                t[j].text.clear();
            tk.text = QStringLiteral("to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')");
            k = close;
        }
    }
    QString out = joinTokens(t);
    if (onConflict)
        out += QStringLiteral(" on conflict do nothing");
    return out;
}

} // namespace

namespace JetSql {

// On SQLite each statement is rejoined unchanged apart from its ";". On PostgreSQL it is
// rewritten, and statements that come back empty are dropped.
QStringList scriptStatements(const QString& sqliteScript, Dialect dialect) {
    QStringList out;
    for (auto& st : splitTokens(sqliteScript)) {
        const QString s = dialect == Dialect::SQLite ? joinTokens(st) : scriptStatementForPostgres(std::move(st));
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

QString translate(const QString& jetSql, Dialect dialect) {
    // The AutoNumber reset is tried on the raw text before tokenizing, because it is replaced as a
    // whole statement.
    bool alter = false;
    QString a = translateAlterCounter(jetSql, dialect, &alter);
    if (alter)
        return a;
    std::vector<Token> toks = tokenize(jetSql);
    if (dialect == Dialect::PostgreSQL)
        nameResultColumns(toks);
    return Translator(std::move(toks), dialect).run();
}

// Distinct names without the ":", in first-seen order. Duplicates are compared without case, and
// the first spelling is kept. Example: ":Id or :id" gives ["Id"].
QStringList parameterNames(const QString& sql) {
    QStringList names;
    for (const Token& t : tokenize(sql)) {
        if (t.kind == Tok::Param) {
            const QString n = t.text.mid(1);
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
        }
    }
    return names;
}

// Each occurrence becomes "?" and its lower-case name is appended to occurrenceNames, which must
// be non-null and is not cleared. Parameters inside quotes stay inside String tokens. Example: ":a
// + :b - :a" gives "? + ? - ?" with a, b, a.
QString toPositional(const QString& sql, QStringList* occurrenceNames) {
    QString out;
    for (const Token& t : tokenize(sql)) {
        if (t.kind == Tok::Param) {
            out += u'?';
            occurrenceNames->append(t.text.mid(1).toLower());
        } else {
            out += t.text;
        }
    }
    return out;
}

// The first significant token that is not "(" decides. Example: "(select 1)" returns rows, while
// insert or empty text does not.
bool returnsRows(const QString& sql) {
    for (const Token& t : tokenize(sql)) {
        if (t.kind == Tok::Space || t.kind == Tok::Comment || isPunct(t, "("))
            continue;
        return isWord(t, "select") || isWord(t, "pragma") || isWord(t, "with") || isWord(t, "values");
    }
    return false;
}

} // namespace JetSql
