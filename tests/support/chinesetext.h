#pragma once
// Checks that a message the user sees is written in Chinese: at least one
// Chinese sentence, and no English words outside what may stay as it is.

#include <QString>

namespace testing_support {

// Empty when `message` is a Chinese message; otherwise what is wrong with
// it: "no Chinese" or the first English word found. Left out of the check:
// details in round brackets (a system's or a library's own text), quoted
// names, paths and file names, option names ("--music"), and words without
// a lower-case letter (VCD, MP3, LRC) or the program's own name.
QString EnglishLeftover(const QString& message);

}  // namespace testing_support
