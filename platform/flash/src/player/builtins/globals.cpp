// The global conversion functions Number and Boolean, and the other global
// functions: parseInt, parseFloat, isNaN, isFinite, escape, unescape,
// getTimer and ASSetPropFlags.

#include "builtins.h"

#include <QByteArray>
#include <QDateTime>

namespace swf::builtins {

// Converts through p.toNumber. With no argument it gives 0, not NaN.
void registerNumber(PlayerImpl& p) {
    define(p, p.global, "Number", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(args.empty() ? 0 : p.toNumber(args[0]));
    });
}

// With no argument it gives false.
void registerBoolean(PlayerImpl& p) {
    define(p, p.global, "Boolean", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(!args.empty() && p.toBoolean(args[0]));
    });
}

void registerGlobalFunctions(PlayerImpl& p) {
    define(p, p.global, "parseInt", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        QString s = p.toString(arg(args, 0)).trimmed();
        // A radix of 0 means none was given; it is resolved to 16 or 10 below.
        int radix = args.size() > 1 ? static_cast<int>(p.toNumber(args[1])) : 0;
        bool negative = false;
        // The sign is removed before the hex check, so "-0x1A" parses as -26.
        if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
            negative = s[0] == QLatin1Char('-');
            s.remove(0, 1);
        }
        // The 0x prefix is only honoured when the radix is absent or 16. So parseInt("0x1A", 10)
        // stops at 'x' and returns 0.
        if ((radix == 0 || radix == 16) && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X")))) {
            radix = 16;
            s.remove(0, 2);
        }
        if (radix == 0) radix = 10;
        // A radix outside 2..36, such as 1 or 37, gives NaN.
        if (radix < 2 || radix > 36) return Value::number(std::nan(""));
        double v = 0;
        qsizetype digits = 0;
        for (QChar c : s) {
            // Letters map to 10..35 and any other character maps to 99. Scanning stops at the
            // first digit that is not below the radix, so parseInt("12z") gives 12.
            int d = c.isDigit() ? c.digitValue()
                                : (c.toLower().unicode() >= 'a' && c.toLower().unicode() <= 'z'
                                       ? c.toLower().unicode() - 'a' + 10
                                       : 99);
            if (d >= radix) break;
            v = v * radix + d;
            ++digits;
        }
        // With no valid leading digit the result is NaN, as for "", "-" or "z".
        if (digits == 0) return Value::number(std::nan(""));
        return Value::number(negative ? -v : v);
    });
    define(p, p.global, "parseFloat", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        const QString s = p.toString(arg(args, 0)).trimmed();
        qsizetype n = 0;
        double best = std::nan("");
        // the longest prefix that is a number
        for (n = s.size(); n > 0; --n) {
            const double v = stringToNumber(s.left(n), 10);
            if (!std::isnan(v)) {
                best = v;
                break;
            }
        }
        return Value::number(best);
    });
    define(p, p.global, "isNaN", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(std::isnan(p.toNumber(arg(args, 0))));
    });
    define(p, p.global, "isFinite", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(std::isfinite(p.toNumber(arg(args, 0))));
    });
    define(p, p.global, "escape", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // Percent-encodes the UTF-8 bytes and leaves Qt's unreserved characters plus @*_+-./ as
        // they are. For example, "a b" becomes "a%20b" and "é" becomes "%C3%A9".
        const QByteArray bytes = p.toString(arg(args, 0)).toUtf8();
        return Value::string(QString::fromLatin1(bytes.toPercentEncoding("@*_+-./")));
    });
    define(p, p.global, "unescape", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // Decodes the %XX bytes and reads the result as UTF-8, which reverses escape.
        return Value::string(QString::fromUtf8(QByteArray::fromPercentEncoding(p.toString(arg(args, 0)).toUtf8())));
    });
    define(p, p.global, "getTimer", [](PlayerImpl& p, const Value&, std::vector<Value>&) {
        // Gives the milliseconds elapsed since p.startTime.
        return Value::number(static_cast<double>(QDateTime::currentMSecsSinceEpoch() - p.startTime));
    });
    // Accepts any arguments, does nothing and returns undefined.
    define(p, p.global, "ASSetPropFlags", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value(); });
    // The reference player's own start-up scripts leave a global "o" holding null behind, and movies
    // can see it: reading an undeclared "o" gives null where any other undeclared name is undefined.
    p.setMember(Value::object(p.global), QStringLiteral("o"), Value::null());
}

}  // namespace swf::builtins
