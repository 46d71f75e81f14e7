/*
 * Strips from a message every part allowed to stay in another script, then returns the first
 * English word left. The strips run in a fixed order: brackets, then quotes, paths, file names and
 * options. Because brackets go first, a path inside brackets goes with its bracket.
 */
#include "chinesetext.h"

#include <QRegularExpression>

namespace testing_support {

QString EnglishLeftover(const QString& message) {
    static const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    if (!message.contains(chinese)) return QStringLiteral("no Chinese");
    QString rest = message;
    // Innermost brackets first, until none is left.
    static const QRegularExpression bracketed(QStringLiteral("\\([^()]*\\)|（[^（）]*）"));
    // Each pass removes only innermost pairs, so "(a (b) c)" needs two passes: the first leaves
    // "(a  c)" and the second removes that. The loop ends when a pass leaves the length unchanged.
    for (qsizetype before = -1; before != rest.size();) {
        before = rest.size();
        rest.remove(bracketed);
    }
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|“[^”]*”|「[^」]*」"));
    rest.remove(quoted);
    static const QRegularExpression paths(QStringLiteral("\\S*/\\S*"));
    rest.remove(paths);
    static const QRegularExpression fileNames(QStringLiteral("[^\\s/:\"(),，]+\\.[A-Za-z0-9]{2,5}\\b"));
    rest.remove(fileNames);
    static const QRegularExpression options(QStringLiteral("--[\\w-]+"));
    rest.remove(options);
    // A word needs at least one lower-case letter, so all-capital tokens such as "MP3" never
    // match. Words shorter than three letters and the one listed name are passed over below.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString found = it.next().captured();
        if (found.size() < 3 || found == QLatin1String("Pelmaro")) continue;
        return found;
    }
    return {};
}

}  // namespace testing_support
